"""Well-behaved in a notebook: quiet unless asked, the GIL released, Ctrl-C within a second."""

import os
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np

import velkor


def long_search_table():
    # The exhaustive search of 6 of 70 random descriptors: 131 million candidates, minutes.
    rng = np.random.default_rng(0)
    return rng.normal(size=(60, 70)), rng.normal(size=60)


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
    X, y = long_search_table()
    ticks = []
    outcome = []

    def search():
        try:
            velkor.search(X[:, :30], y, strategy="h", k=4, max_r=0.99)  # about a second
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
    import sys, time
    import numpy as np
    import velkor
    rng = np.random.default_rng(0)
    X, y = rng.normal(size=(60, 70)), rng.normal(size=60)
    print("searching", flush=True)
    try:
        velkor.search(X, y, strategy="exhaustive", k=6, max_r=0.99)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        sys.exit(0)
    print("finished", flush=True)
    """)


def test_ctrl_c_interrupts_a_long_search_within_a_second():
    child = subprocess.Popen([sys.executable, "-c", CHILD], stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ))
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
