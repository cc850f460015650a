"""search(...).report is what velkor -f writes for the same data and settings, byte for byte,
for every strategy; the models handed over are those the report shows."""

import os
import re
import subprocess

import pytest

import velkor
from conftest import shared_set


def batch_file(tmp_path, data, m, n, letter, k, max_r="0.8", remove=0, min_r="0.8", start=1):
    """A data set file: the parameter block, then the shared file's data section as it is."""
    path = tmp_path / ("set_%s.txt" % letter)
    block = "%d\n%d%s\n%s\n%d\n%d\n%s\n%d\n" % (m, n, letter, max_r, k, remove, min_r, start)
    path.write_bytes(block.encode() + data.read_bytes())
    return path


def program_report(velkor_bin, path, answers="", seed=None):
    env = dict(os.environ)
    env.pop("VELKOR_SEED", None)
    if seed is not None:
        env["VELKOR_SEED"] = str(seed)
    report = path.with_suffix(".vkr")
    subprocess.run([velkor_bin, "-f", str(path), str(report)], input=answers.encode(),
                   env=env, check=True, capture_output=True)
    return report.read_bytes().decode()


# (letter, strategy, k, max_r, keyword arguments of search, the answers velkor -f reads)
CASES = [
    ("f", "forward", 4, "0.8", {}, ""),
    ("b", "backward", 2, "0.8", {}, ""),
    ("s", "stepwise", 3, "0.8", {}, ""),
    ("h", "exhaustive", 3, "0.8", {}, ""),
    ("n", "chance", 3, "0.9", {"seed": 11}, ""),
    ("r", "random", 2, "0.8", {"seed": 5}, ""),
    ("g", "genetic", 3, "0.9", {"seed": 3, "genes": 1, "mutation": 7}, "1\n7\n"),
    ("c", "certain", 2, "0.8", {"descriptors": ["MLOGP", "CIC0"]}, "6\n1\n"),
]


@pytest.mark.parametrize("letter,strategy,k,max_r,options,answers", CASES,
                         ids=[case[1] for case in CASES])
def test_report_equals_the_programs(tmp_path, velkor_bin, letter, strategy, k, max_r, options,
                                    answers):
    data, m, n = shared_set("fish_toxicity")
    path = batch_file(tmp_path, data, m, n, letter, k, max_r=max_r)
    expected = program_report(velkor_bin, path, answers, options.get("seed"))
    X, y, block = velkor.read_data_set(path)
    assert block["strategy"] == letter and block["k"] == k
    result = velkor.search(X, y, strategy=strategy, k=k, max_r=float(max_r), **options)
    assert result.report == expected
    # The models handed over carry the names of the columns they point at.
    assert len(result.models) >= 1
    assert result.best is not None and result.best.k == k
    assert set(result.best.names) <= set(X.columns)
    for model in result.models:
        assert list(X.columns[model.columns]) == model.names


def test_letters_and_raw_answers_give_the_same_report(tmp_path, velkor_bin):
    data, m, n = shared_set("fish_toxicity")
    path = batch_file(tmp_path, data, m, n, "c", 2)
    expected = program_report(velkor_bin, path, "6\n1\n")
    X, y, _ = velkor.read_data_set(path)
    assert velkor.search(X, y, strategy="c", k=2, answers="6\n1\n").report == expected


def test_removal_and_failed_fits_on_a_rank_deficient_set(tmp_path, velkor_bin):
    # phenet: more descriptors than compounds, exact linear dependencies, names with / ( ) .
    data, m, n = shared_set("phenet")
    for letter, strategy, remove in (("f", "forward", 0), ("s", "stepwise", 1)):
        path = batch_file(tmp_path, data, m, n, letter, 3, remove=remove, min_r="0.9")
        expected = program_report(velkor_bin, path)
        X, y, _ = velkor.read_data_set(path)
        result = velkor.search(X, y, strategy=strategy, k=3, remove=bool(remove), min_r=0.9)
        assert result.report == expected
        if remove:
            assert velkor.search(X, y, strategy=strategy, k=3, remove=0.9).report == expected
        # Columns are those of the table given, whatever the removal took out.
        for model in result.models:
            assert list(X.columns[model.columns]) == model.names


def test_the_report_names_the_table(tmp_path):
    X = [[1.0, 2.0], [2.0, 1.0], [3.0, 5.0], [4.0, 3.0], [5.0, 8.0]]
    y = [1.0, 2.1, 2.9, 4.2, 5.1]
    report = velkor.search(X, y, k=1, name="my table").report
    assert report.startswith("my table - File\n5 - Compounds\n2 - Descriptors\nf - Algorithm\n")
    assert velkor.search(X, y, k=1).report.startswith("(in memory) - File\n")
