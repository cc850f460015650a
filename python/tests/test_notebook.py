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
    span = []

    def search():
        span.append(time.monotonic())
        velkor.search(X, y, strategy="h", k=5, max_r=0.99)  # 12 million candidates
        span.append(time.monotonic())

    worker = threading.Thread(target=search)
    worker.start()
    ticks = []
    while worker.is_alive():
        ticks.append(time.monotonic())
        time.sleep(0.005)
    worker.join()
    # This thread kept running while the search ran: a search holding the GIL would have let it
    # tick once at most.
    assert len(span) == 2
    assert len([t for t in ticks if span[0] < t < span[1]]) >= 3


CHILD = textwrap.dedent("""
    import sys
    import time
    import numpy as np
    import velkor
    strategy, m, n, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    rng = np.random.default_rng(0)
    X, y = rng.normal(size=(m, n)), rng.normal(size=m)
    print("searching", flush=True)
    try:
        velkor.search(X, y, strategy=strategy, k=k, max_r=0.99, seed=1)
    except KeyboardInterrupt:
        print("interrupted %r" % time.monotonic(), flush=True)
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
        word, caught = child.stdout.readline().split()
        assert word == "interrupted"
        assert float(caught) - sent < 1.0  # one clock for both processes
        assert child.wait(timeout=10) == 0
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()


def test_velkor_imports_without_scikit_learn_and_pandas():
    script = textwrap.dedent("""
        import sys
        sys.modules["sklearn"] = None   # as if neither were installed
        sys.modules["pandas"] = None
        import velkor
        result = velkor.search([[1.0, 2.0], [2.0, 1.0], [3.0, 5.0], [4.0, 3.0]],
                               [1.0, 2.1, 2.9, 4.2], k=1)
        assert result.best.names == ["D1"], result.best.names
        assert "sklearn" not in [m for m in sys.modules if sys.modules[m] is not None]
        try:
            import velkor.sklearn
        except ImportError:
            print("ok")
        """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env=dict(os.environ))
    assert done.stdout == "ok\n", done.stderr
