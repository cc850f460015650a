#!/usr/bin/python3
"""Benchmark of velkit heavy's tail balancing and of its speed-up against one velkor process.

1. A skewed table: 200 compounds, 40 descriptors of noise and then near-copies of the activity,
   whose combinations the screen can rule out far less often; they are the last ranks of the
   search, so the last shard costs many times what the others do. velkit heavy runs it on
   JOBS jobs with --no-split (one shard a job, as before the balancing) and with the balancing;
   a sampler reads every 10 ms how many velkor parts run, and the bench prints how many ran
   in each tenth of the run and how long fewer than JOBS of them ran.
2. aquatictox at k = 4 (94,966,795 combinations): one process against velkit heavy --jobs JOBS,
   the median of RUNS runs each, wall and CPU seconds; the goal is a speed-up of 0.6 x JOBS.
3. aquatictox at k = 6 from descriptor 40 on (44,913,567,336 combinations, a minute or more in
   one process): one run each; the goal is 0.8 x JOBS. Skipped with --quick.

Every merged report must equal the one process's byte for byte. The load average is printed
before each measurement: other programs on the machine take cores from the parts, and the
CPU seconds over the wall seconds say how many cores the parts had on average. What the machine
can give at best is measured too: JOBS copies of one range of the k = 6 search run at once,
against one alone; JOBS times the one's time over the many's is the speed-up that perfectly
balanced parts without any start-up would reach now (virtual cores that share physical ones,
and the other programs, keep it below JOBS).

    /usr/bin/python3 bench/heavy_tail_bench.py [--quick] [BUILD_DIR [JOBS [DATA]]]
    (defaults: build, the cores this process may use, ../shared/data)
"""

import math
import os
import pathlib
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RUNS = 3


def load_average():
    return open("/proc/loadavg").read().split()[0]


def child_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def running_parts(pid):
    """The velkor processes that velkit `pid` runs now."""
    try:
        children = open(f"/proc/{pid}/task/{pid}/children").read().split()
    except OSError:
        return 0
    count = 0
    for child in children:
        try:
            if open(f"/proc/{child}/comm").read().strip() == "velkor":
                count += 1
        except OSError:
            pass
    return count


def run(command, cwd, sample=False):
    """Runs the command; its wall and CPU seconds and, when sampled, the (time, parts) samples."""
    cpu = child_seconds()
    start = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    samples = []
    if sample:
        while process.poll() is None:
            samples.append((time.monotonic() - start, running_parts(process.pid)))
            time.sleep(0.01)
    _, errors = process.communicate()
    wall = time.monotonic() - start
    if process.returncode != 0:
        sys.exit(f"{' '.join(command)} failed: {errors.decode()}")
    return wall, child_seconds() - cpu, samples


def occupancy(samples, jobs):
    """The parts running in each tenth of the time any ran, and the seconds fewer than `jobs` ran."""
    busy = [(t, n) for t, n in samples if n > 0]
    if len(busy) < 2:
        return "too short to sample", 0.0, 0.0
    first, last = busy[0][0], busy[-1][0]
    span = last - first
    tenths = [[] for _ in range(10)]
    short = 0.0
    for (t, n), (t_next, _) in zip(samples, samples[1:]):
        if first <= t < last:
            tenths[min(9, int((t - first) / span * 10))].append(n)
            if n < jobs:
                short += min(t_next, last) - t
    shown = " ".join(f"{statistics.mean(v):.1f}" if v else "-" for v in tenths)
    return shown, short, span


def skewed_table(path):
    rnd = random.Random(7)
    m, n, noise = 200, 140, 40
    y = [rnd.random() for _ in range(m)]
    columns = [[rnd.random() for _ in range(m)] if j < noise else
               [y[i] + 0.05 * rnd.random() for i in range(m)] for j in range(n)]
    lines = [str(m), f"{n}h", "0.999", "4", "0", "0.8", "1",
             "X\t" + "\t".join(f"d{j + 1}" for j in range(n))]
    lines += ["\t".join(f"{columns[j][i]:.6f}" for j in range(n)) for i in range(m)]
    lines += ["Y"] + [f"{v:.6f}" for v in y]
    path.write_text("\n".join(lines) + "\n")


def same(folder, a, b):
    return (folder / a).read_bytes() == (folder / b).read_bytes()


def tail_figures(velkor, velkit, folder, jobs):
    skewed_table(folder / "skewed.txt")
    print(f"skewed table, 200 x 140, k = 4 ({math.comb(140, 4):,} combinations; load average "
          f"{load_average()}):")
    wall, cpu, _ = run([velkor, "-f", "skewed.txt", "one.vkr"], folder)
    print(f"  one process: {wall:.2f} s (CPU {cpu:.2f} s)")
    for label, options in (("--no-split", ["--no-split", "--shards", str(jobs)]),
                           ("balanced", [])):
        wall, cpu, samples = run([velkit, "heavy", "--jobs", str(jobs)] + options +
                                 ["skewed.txt", "heavy.vkr"], folder, sample=True)
        shown, short, span = occupancy(samples, jobs)
        verdict = "identical" if same(folder, "one.vkr", "heavy.vkr") else "DIFFERENT"
        print(f"  {label:10s} {wall:.2f} s (CPU {cpu:.2f} s), report {verdict}")
        print(f"    parts running in each tenth of the search: {shown}")
        print(f"    fewer than {jobs} running: {short:.2f} s of {span:.2f} s")


def ceiling(velkor, folder, jobs):
    """JOBS equal ranges at once against one alone: the speed-up the machine allows now."""
    size = 600_000_000
    env = dict(os.environ, VELKOR_RANGE=f"0-{size}")
    print(f"the machine's ceiling (load average before: {load_average()}):")
    start = time.monotonic()
    subprocess.run([velkor, "-f", "aquatictox_k6.txt", "c0.vkr"], cwd=folder, env=env,
                   stdout=subprocess.DEVNULL, check=True)
    alone = time.monotonic() - start
    start = time.monotonic()
    # The same range each time: the same work, whatever the costs along the search.
    processes = [subprocess.Popen([velkor, "-f", "aquatictox_k6.txt", f"c{i}.vkr"], cwd=folder,
                                  env=env, stdout=subprocess.DEVNULL) for i in range(1, jobs + 1)]
    for process in processes:
        process.wait()
    together = time.monotonic() - start
    print(f"  one range of {size:,} combinations alone {alone:.2f} s, {jobs} at once "
          f"{together:.2f} s: at most {jobs * alone / together:.1f} x on {jobs} jobs now")


def speed_up(velkor, velkit, folder, jobs, k, start, runs, goal):
    name = f"aquatictox_k{k}.txt"
    count = math.comb(220 - start + 1, k)
    print(f"aquatictox k = {k} from descriptor {start} ({count:,} combinations), median of "
          f"{runs} (load average before: {load_average()}):")
    singles = [run([velkor, "-f", name, "one.vkr"], folder)[:2] for _ in range(runs)]
    print(f"  load average after one process: {load_average()}")
    heavies = [run([velkit, "heavy", "--jobs", str(jobs), name, "heavy.vkr"], folder)[:2]
               for _ in range(runs)]
    single = statistics.median(w for w, _ in singles)
    single_cpu = statistics.median(c for _, c in singles)
    heavy = statistics.median(w for w, _ in heavies)
    heavy_cpu = statistics.median(c for _, c in heavies)
    verdict = "identical" if same(folder, "one.vkr", "heavy.vkr") else "DIFFERENT"
    print(f"  one process: {single:.2f} s (CPU {single_cpu:.2f} s)")
    print(f"  velkit heavy --jobs {jobs}: {heavy:.2f} s (CPU {heavy_cpu:.2f} s, "
          f"{heavy_cpu / single_cpu:.2f} x one process, {heavy_cpu / heavy:.1f} cores busy)")
    print(f"  speed-up {single / heavy:.2f} on {jobs} cores (goal {goal * jobs:.1f}); "
          f"reports {verdict}; load average after: {load_average()}")


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    build = pathlib.Path(args[0] if args else "build").resolve()
    jobs = int(args[1]) if len(args) > 1 else len(os.sched_getaffinity(0))
    data = pathlib.Path(args[2] if len(args) > 2 else "../shared/data")
    velkor = str(build / "velkor" / "velkor")
    velkit = str(build / "velkit" / "velkit")
    table = data / "qsar" / "aquatictox" / "aquatictox.txt"
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        tail_figures(velkor, velkit, folder, jobs)
        if not table.exists():
            print(f"shared data absent: {table}")
            return
        for k, start in ((4, 1), (6, 40)):
            (folder / f"aquatictox_k{k}.txt").write_text(
                f"322\n220h\n0.8\n{k}\n0\n0.8\n{start}\n" + table.read_text())
        ceiling(velkor, folder, jobs)
        speed_up(velkor, velkit, folder, jobs, 4, 1, RUNS, 0.6)
        if not quick:
            speed_up(velkor, velkit, folder, jobs, 6, 40, 1, 0.8)


if __name__ == "__main__":
    main()
