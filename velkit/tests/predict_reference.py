#!/usr/bin/env python3
"""Independent figures for velkit predict's tests, computed with numpy and scipy.

usage: predict_reference.py hide TEST OUT.csv
           writes the compounds of the velkor data set TEST as a descriptor table without
           activities, the columns in reverse order, the ids t1, t2, ...
       predict_reference.py predict TRAIN NAME[,NAME...] TABLE.csv
           fits the named descriptors of the training set TRAIN by least squares and prints, as
           JSON, for every compound of TABLE.csv: the prediction, the 95% prediction interval,
           the leverage, the mean distance to the 5 nearest training compounds in standardised
           space and which checks of the applicability domain it fails.
"""
import csv
import json
import sys

import numpy as np
from scipy import stats


def read_data_set(path):
    lines = open(path).read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.split() and line.split()[0] == "X")
    names = lines[start].split()[1:]
    if not names:  # the names on the line after "X"
        start += 1
        names = lines[start].split()
    rest = " ".join(lines[start + 1:]).split()
    y_at = rest.index("Y")
    values = np.array([float(t) for t in rest[:y_at]]).reshape(-1, len(names))
    activities = np.array([float(t) for t in rest[y_at + 1:]])[: values.shape[0]]
    return names, values, activities


def hide(test_path, out_path):
    names, values, _ = read_data_set(test_path)
    with open(out_path, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["id"] + names[::-1])
        for i, row in enumerate(values):
            writer.writerow(["t%d" % (i + 1)] + [repr(v) for v in row[::-1]])


def mean_neighbour_distance(z, training, count):
    distances = np.sort(np.sqrt(((training - z) ** 2).sum(axis=1)))
    return distances[:count].mean()


def predict(train_path, model, table_path):
    names, values, y = read_data_set(train_path)
    X = np.column_stack([np.ones(len(y))] + [values[:, names.index(n)] for n in model])
    m, p = X.shape
    coefficients, *_ = np.linalg.lstsq(X, y, rcond=None)
    s = np.sqrt(np.sum((y - X @ coefficients) ** 2) / (m - p))
    inverse = np.linalg.inv(X.T @ X)
    t = stats.t.ppf(0.975, m - p)
    t += (stats.t.sf(t, m - p) - 0.025) / stats.t.pdf(t, m - p)  # scipy's ppf holds 11 digits
    h_star = 3 * p / m
    D = X[:, 1:]
    low, high = D.min(axis=0), D.max(axis=0)
    mean, sd = D.mean(axis=0), D.std(axis=0, ddof=1)
    Z = (D - mean) / sd
    neighbours = min(5, m - 1)
    own = [mean_neighbour_distance(Z[i], np.delete(Z, i, axis=0), neighbours) for i in range(m)]
    threshold = np.percentile(own, 95)
    rows = list(csv.DictReader(open(table_path, newline="")))
    result = []
    for row in rows:
        x = np.array([1.0] + [float(row[n]) for n in model])
        predicted = x @ coefficients
        h = x @ inverse @ x
        half = t * s * np.sqrt(1 + h)
        distance = mean_neighbour_distance((x[1:] - mean) / sd, Z, neighbours)
        result.append({
            "id": row["id"], "predicted": predicted, "lower": predicted - half,
            "upper": predicted + half, "leverage": h, "distance": distance,
            "beyond_leverage": bool(h > h_star),
            "outside_range": [n for j, n in enumerate(model) if not low[j] <= x[j + 1] <= high[j]],
            "beyond_distance": bool(distance > threshold)})
    print(json.dumps({"t": t, "s": s, "threshold": threshold, "warning_leverage": h_star,
                      "compounds": result}))


if __name__ == "__main__":
    if sys.argv[1] == "hide":
        hide(sys.argv[2], sys.argv[3])
    else:
        predict(sys.argv[2], sys.argv[3].split(","), sys.argv[4])
