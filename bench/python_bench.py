#!/usr/bin/python3
"""Benchmark of the Python module against the program and against scikit-learn.

1. The overhead of calling from Python: the same search through velkor.search (reading the
   file with velkor.read_data_set included) and through velkor -f on the same data set file,
   run by turns, the best of five runs each in CPU seconds (and wall-clock seconds); the
   searches take a second or more. Both reports must be equal.
2. VelkorSelector(strategy="forward") against scikit-learn's SequentialFeatureSelector with
   LinearRegression on the same table: time, the descriptors chosen and the model's r2.

Run from the build tree's configuration (PYTHONPATH at the built package):
    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py build/velkor/velkor [DATA]
DATA is the shared data folder (default ../shared/data).
"""

import os
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

import velkor

RUNS = 5


def batch_file(folder, name, letter, k, max_r):
    data = folder / "qsar" / name / (name + ".txt")
    m, n = (folder / "qsar" / name / (name + ".counts")).read_text().split()
    path = pathlib.Path(tempfile.mkdtemp()) / (name + ".txt")
    block = "%s\n%s%s\n%s\n%d\n0\n0.8\n1\n" % (m, n, letter, max_r, k)
    path.write_bytes(block.encode() + data.read_bytes())
    return path


def best_of(call):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        value = call()
        times.append(time.perf_counter() - start)
    return min(times), value


def overhead(program, folder, name, strategy, letter, k, max_r):
    path = batch_file(folder, name, letter, k, max_r)
    report = path.with_suffix(".vkr")
    env = dict(os.environ, VELKOR_SEED="1")

    def run_program():
        subprocess.run([program, "-f", str(path), str(report)], env=env, check=True,
                       stdin=subprocess.DEVNULL, capture_output=True)
        return report.read_text()

    def run_python():
        X, y, _ = velkor.read_data_set(path)
        return velkor.search(X, y, strategy=strategy, k=k, max_r=float(max_r), seed=1).report

    # Alternating, so that both meet the same load of the machine; the best of each. CPU
    # seconds (user and system, the worker thread's included) vary less with the machine's load
    # than the wall clock, which is printed too.
    def children_cpu():
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        return usage.ru_utime + usage.ru_stime

    program_times, python_times, walls = [], [], [[], []]
    for _ in range(RUNS):
        cpu, wall = children_cpu(), time.perf_counter()
        expected = run_program()
        program_times.append(children_cpu() - cpu)
        walls[0].append(time.perf_counter() - wall)
        cpu, wall = time.process_time(), time.perf_counter()
        got = run_python()
        python_times.append(time.process_time() - cpu)
        walls[1].append(time.perf_counter() - wall)
    program_time, python_time = min(program_times), min(python_times)
    same = "equal" if got == expected else "DIFFERENT"
    print("%-13s %-10s k=%d  CPU: velkor -f %6.3f s, velkor.search %6.3f s, overhead %+6.2f%%  "
          "(wall %6.3f s, %6.3f s)  reports %s"
          % (name, strategy, k, program_time, python_time,
             100.0 * (python_time / program_time - 1.0), min(walls[0]), min(walls[1]), same))


def against_sklearn(folder, name, k):
    import numpy as np
    from sklearn.feature_selection import SequentialFeatureSelector
    from sklearn.linear_model import LinearRegression

    from velkor.sklearn import VelkorSelector

    data = folder / "qsar" / name / (name + ".txt")
    m, n = (int(v) for v in (folder / "qsar" / name / (name + ".counts")).read_text().split())
    X, y, _ = velkor.read_data_set(data, m, n)
    ours_time, ours = best_of(lambda: VelkorSelector(strategy="forward", k=k).fit(X, y))
    theirs_time, theirs = best_of(lambda: SequentialFeatureSelector(
        LinearRegression(), n_features_to_select=k, direction="forward").fit(X, y))
    for label, seconds, selector in (("VelkorSelector(forward)", ours_time, ours),
                                     ("SequentialFeatureSelector", theirs_time, theirs)):
        names = list(selector.get_feature_names_out())
        r2 = LinearRegression().fit(X[names], y).score(X[names], y)
        print("%-13s k=%d  %-26s %8.3f s  r2 %.4f  %s" % (name, k, label, seconds, r2,
                                                        " ".join(names)))
    print("%-13s k=%d  speed-up %.0fx" % (name, k, theirs_time / ours_time))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    folder = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else "../shared/data")
    if not (folder / "qsar").is_dir():
        sys.exit("the shared data folder %s is absent" % folder)
    print("Python overhead (best of %d runs):" % RUNS)
    overhead(program, folder, "aquatictox", "exhaustive", "h", 4, "0.8")
    overhead(program, folder, "meltingpoint", "stepwise", "s", 14, "0.8")
    overhead(program, folder, "phenet", "chance", "n", 4, "0.9")
    print("\nForward selection against scikit-learn (best of %d runs):" % RUNS)
    against_sklearn(folder, "fish_toxicity", 4)
    against_sklearn(folder, "aquatictox", 5)


if __name__ == "__main__":
    main()
