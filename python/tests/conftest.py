"""Where the tests find velkor (the program) and the shared real data sets."""

import os
import pathlib

import pytest

SHARED = pathlib.Path(os.environ.get("QSAR_SHARED_DATA", "../shared/data")) / "qsar"
VELKOR_BIN = os.environ.get("VELKOR_BIN", "")


def shared_set(name):
    """(data section file, m, n) of a shared data set; skips the test when it is absent."""
    folder = SHARED / name
    data = folder / (name + ".txt")
    if not data.exists():
        pytest.skip("the shared data set %s is absent (%s)" % (name, data))
    m, n = (int(v) for v in (folder / (name + ".counts")).read_text().split())
    return data, m, n


@pytest.fixture
def velkor_bin():
    if not VELKOR_BIN or not os.access(VELKOR_BIN, os.X_OK):
        pytest.skip("the velkor program is not given (VELKOR_BIN)")
    return VELKOR_BIN
