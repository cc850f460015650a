"""Input velkor refuses raises ValueError with velkor's message."""

import math

import numpy as np
import pandas as pd
import pytest

import velkor

X = np.array([[1.0, 2.0, 0.5], [2.0, 1.0, 0.1], [3.0, 5.0, 0.9], [4.0, 3.0, 0.3],
              [5.0, 8.0, 0.2], [6.0, 1.5, 0.7]])
Y = np.array([1.0, 2.1, 2.9, 4.2, 5.1, 5.8])


def with_value(table, i, j, value):
    changed = np.array(table, dtype=float)
    changed[i, j] = value
    return changed


CASES = [
    ("nan in X", lambda: velkor.search(with_value(X, 2, 1, math.nan), Y, k=1),
     r"Compound no. 3, descriptor 'D2': the value is not a finite number \(NaN, infinity"),
    ("inf in a DataFrame", lambda: velkor.search(
        pd.DataFrame(with_value(X, 0, 2, math.inf), columns=["a", "b", "c"]), Y, k=1),
     r"Compound no. 1, descriptor 'c': the value is not a finite number"),
    ("nan activity", lambda: velkor.search(X, np.where(np.arange(6) == 4, math.nan, Y), k=1),
     r"Compound no. 5: its activity is not a finite number"),
    ("fewer activities", lambda: velkor.search(X, Y[:5], k=1),
     r"More or less activities than the number of compounds \[6, 5\]"),
    ("fewer names", lambda: velkor.search(X, Y, k=1, columns=["a", "b"]),
     r"More or less names for descriptors than the number of decriptors \[3, 2\]"),
    ("k above the descriptors", lambda: velkor.search(X, Y, k=4),
     r"Can not built a model using more descriptors than present in the input file"),
    ("k without degrees of freedom", lambda: velkor.search(X[:4], Y[:4], strategy="h", k=3),
     r"A model of 3 descriptors needs at least 5 compounds; the data set has 4"),
    ("k of zero", lambda: velkor.search(X, Y, k=0),
     r"A QSAR model needs at least one descriptor; 0 can not be used"),
    ("limit that is no number", lambda: velkor.search(X, Y, strategy="h", k=1, max_r=math.nan),
     r"max_r and min_r must be finite numbers"),
    ("start beyond the last combination", lambda: velkor.search(X, Y, strategy="h", k=2, start=3),
     r"The combinations can not start at descriptor 3"),
    ("centring and scaling", lambda: velkor.search(X, Y, k=1, centre=True, minmax=True),
     r"Choose centring or min-max scaling, not both"),
    ("unknown strategy", lambda: velkor.search(X, Y, strategy="lasso", k=1),
     r"Unknown strategy 'lasso': velkor's strategies are forward \(f\)"),
    ("name with a blank", lambda: velkor.search(X, Y, k=1, columns=["a", "b c", "d"]),
     r"Descriptor name no. 2 \('b c'\) holds white space"),
    ("empty table", lambda: velkor.search(np.empty((0, 3)), np.empty(0), k=1),
     r"The number of compounds must be at least 1; 0 can not be used"),
    ("one-dimensional table", lambda: velkor.search(Y, Y, k=1),
     r"The descriptor table must have two dimensions"),
    ("certain without its descriptors", lambda: velkor.search(X, Y, strategy="certain", k=1),
     r"answers given do not answer"),
    ("certain with a name not in the table", lambda: velkor.search(
        X, Y, strategy="certain", k=1, descriptors=["logP"]),
     r"The data set has no descriptor 'logP'"),
    ("fit of a column twice", lambda: velkor.fit(X, Y, [0, 0]),
     r"."),
    ("fit of too many", lambda: velkor.fit(X, Y, [0, 1, 2, 0, 1]),
     r"A model of 5 descriptors needs at least 7 compounds; the data set has 6"),
    ("text in the table", lambda: velkor.search(np.array([["a", "b"]] * 4), Y[:4], k=1),
     r"could not convert"),
]


@pytest.mark.parametrize("case,call,message", CASES, ids=[case[0] for case in CASES])
def test_refused_with_velkors_message(case, call, message):
    with pytest.raises(ValueError, match=message):
        call()
