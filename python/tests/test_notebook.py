"""Well-behaved in a notebook: quiet unless asked, the GIL released, Ctrl-C within a second."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import velkor


def test_no_output_unless_verbose(capfd):
    rng = np.random.default_rng(1)
    X, y = rng.normal(size=(20, 6)), rng.normal(size=20)
    result = velkor.search(X, y, strategy="h", k=2, max_r=0.9)
    out, err = capfd.readouterr()
    assert out == "" and err == ""
    again = velkor.search(X, y, strategy="h", k=2, max_r=0.9, verbose=True)
    out, err = capfd.readouterr()
    assert out == again.report == result.report and err == ""


def test_the_search_releases_the_gil():
    rng = np.random.default_rng(0)
    X, y = rng.normal(size=(60, 70)), rng.normal(size=60)
    ticks = []
    outcome = []

    def search():
        try:
            velkor.search(X, y, strategy="h", k=5, max_r=0.99)  # 12 million candidates
        finally:
            outcome.append(time.monotonic())

    worker = threading.Thread(target=search)
    started = time.monotonic()
    worker.start()
    while worker.is_alive():
        ticks.append(time.monotonic())
        time.sleep(0.01)
    worker.join()
    # The Python thread kept running while the search ran.
    assert outcome and len(ticks) > 0.5 * (outcome[0] - started) / 0.01


CHILD = textwrap.dedent("""
    import sys
    import numpy as np
    import velkor
    strategy, m, n, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    rng = np.random.default_rng(0)
    X, y = rng.normal(size=(m, n)), rng.normal(size=m)
    print("searching", flush=True)
    try:
        velkor.search(X, y, strategy=strategy, k=k, max_r=0.99, seed=1)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        sys.exit(0)
    print("finished", flush=True)
    """)

# Searches of many minutes: 7 of 90 descriptors, 7.5e9 candidates, in order or drawn at random.
LONG_SEARCHES = [("exhaustive", 100, 90, 7), ("chance", 100, 90, 7), ("genetic", 100, 90, 7)]


@pytest.mark.parametrize("strategy,m,n,k", LONG_SEARCHES, ids=[s[0] for s in LONG_SEARCHES])
def test_ctrl_c_interrupts_a_long_search_within_a_second(strategy, m, n, k):
    child = subprocess.Popen([sys.executable, "-c", CHILD, strategy, str(m), str(n), str(k)],
                             stdout=subprocess.PIPE, text=True, env=dict(os.environ))
    try:
        assert child.stdout.readline() == "searching\n"
        time.sleep(0.5)  # well inside the search
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        line = child.stdout.readline()
        elapsed = time.monotonic() - sent
        assert line == "interrupted\n"
        assert elapsed < 1.0
        assert child.wait(timeout=10) == 0
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
