"""velkor's model searches and velkit's validation on numpy arrays and pandas tables.

    import velkor
    result = velkor.search(X, y, strategy="exhaustive", k=3, max_r=0.8)
    result.best.names, result.best.r2, result.best.q2
    print(result.report)          # what ``velkor -f`` writes for the same data and settings
    model = velkor.fit(X, y, ["logP", "sigma"])
    model.predict(X_new)

X is a numpy array (compounds in rows) or a pandas DataFrame, whose column names become the
descriptor names; y an array or a Series. The computing is velkor's own: this file only turns
tables into arrays. scikit-learn parts are in ``velkor.sklearn``.
"""

import json as _json

import numpy as _np

from ._core import Model, SearchResult
from . import _core

__all__ = ["search", "fit", "validate", "read_data_set", "Model", "SearchResult"]

# The first line of a report made from a table in memory: "<name> - File".
_IN_MEMORY = "(in memory)"


def _table(X, columns=None):
    """The descriptor table as a float array, its names and the file it was read from."""
    names = list(columns) if columns is not None else []
    origin = None
    if hasattr(X, "columns") and hasattr(X, "to_numpy"):  # a pandas DataFrame
        if columns is None:
            names = [str(name) for name in X.columns]
        origin = getattr(X, "attrs", {}).get("velkor_file")
        X = X.to_numpy(dtype=float)
    return _np.asarray(X, dtype=float), [str(name) for name in names], origin


def _activities(y):
    if hasattr(y, "to_numpy"):  # a pandas Series
        y = y.to_numpy(dtype=float)
    return _np.asarray(y, dtype=float)


def search(X, y, strategy="forward", k=None, max_r=0.8, remove=False, min_r=0.8, start=1,
           centre=False, minmax=False, seed=None, columns=None, descriptors=None, genes=None,
           mutation=None, answers=None, name=None, verbose=False):
    """Searches for the best model of k descriptors by one of velkor's strategies.

    strategy: "forward", "backward", "stepwise", "exhaustive", "chance", "random", "genetic",
    "certain" (or the letters f b s h n r g c). max_r: the highest inter-correlation a model's
    descriptors may have (stepwise, exhaustive, chance, genetic). remove, min_r: remove
    descriptors inter-correlated above min_r before the search. start: the exhaustive search's
    first descriptor (1-based). centre, minmax: centre or min-max scale the columns first.
    seed: the seed of the searches that draw at random (None: VELKOR_SEED or the clock).
    columns: descriptor names for a numpy array (default D1, D2, ...). descriptors: certain
    regression's k descriptors (names or 0-based columns). genes, mutation: the genetic
    algorithm's genes kept and mutation period. answers: the text a velkor -f run would read
    from standard input, in place of descriptors/genes/mutation. name: the file name in the
    report's first line. verbose: show the report on sys.stdout as it grows.

    Returns a SearchResult: ``models`` (every reported model), ``best`` and ``report``.
    Raises ValueError with velkor's message for input velkor refuses, KeyboardInterrupt on
    Ctrl-C.
    """
    if k is None:
        raise ValueError("Give the number of descriptors of the model: k=...")
    x, names, origin = _table(X, columns)
    if remove is not None and not isinstance(remove, (bool, _np.bool_)):
        remove, min_r = True, remove  # remove=0.9: remove above that inter-correlation
    return _core._search(x, _activities(y), names, str(strategy), int(k), float(max_r),
                         bool(remove), float(min_r), int(start), bool(centre), bool(minmax),
                         None if seed is None else int(seed),
                         None if descriptors is None else list(descriptors),
                         None if genes is None else int(genes),
                         None if mutation is None else float(mutation), answers,
                         name or origin or _IN_MEMORY, bool(verbose))


def fit(X, y, columns, names=None):
    """Fits the model of the given descriptors (names or 0-based columns) with all its
    statistics, by velkor's engine. names: descriptor names for a numpy array."""
    x, table_names, _ = _table(X, names)
    return _core._fit(x, _activities(y), table_names, list(columns))


def _predict(model, X):
    """The model's predictions for the compounds in the rows of X: a DataFrame is read by the
    model's descriptor names, an array by the model's columns in the table it was found in."""
    if hasattr(X, "columns") and hasattr(X, "to_numpy"):
        missing = [name for name in model.names if name not in X.columns]
        if missing:
            raise ValueError("The table has no descriptor '%s'." % missing[0])
        return model._predict(X[model.names].to_numpy(dtype=float), True)
    return model._predict(_np.asarray(X, dtype=float), False)


Model.predict = _predict


def _ids(X):
    """A DataFrame's index as compound ids, unless it is the default 0, 1, 2, ..."""
    index = getattr(X, "index", None)
    if index is None or (index.dtype.kind in "iu" and list(index) == list(range(len(index)))):
        return []
    return [str(value) for value in index]


def validate(model, X_train, y_train, X_test=None, y_test=None, y_randomise=0, seed=1, folds=5,
             repeats=20, page=False):
    """velkit's validation of a model (from search or fit) on its training table and, when given,
    an external test table.

    Returns a dict of what ``velkit validate`` writes into summary.json (the training fit, Q2
    LOO and leave-many-out, the test set's statistics, the applicability domain's counts,
    Y-randomisation's reruns when y_randomise > 0) with "compounds": every compound's observed
    and predicted activity, residual, leverage and domain flags ("outside_domain",
    "response_outlier"); with page=True also "page", the HTML page. A DataFrame's index gives
    the compound ids. The training table must be the one the model was found on: the refit must
    give its coefficients.
    """
    x_train, train_names, _ = _table(X_train, None if hasattr(X_train, "columns") else
                                     _columns_of(model, X_train))
    x_test = y = None
    test_names = []
    if X_test is not None:
        x_test, test_names, _ = _table(X_test, None if hasattr(X_test, "columns") else
                                       (train_names or None))
        y = _activities(y_test) if y_test is not None else None
    activity = getattr(y_train, "name", None) or "activity"
    summary, html = _core._validate(model, x_train, _activities(y_train), train_names, x_test, y,
                                    test_names, _ids(X_train),
                                    _ids(X_test) if X_test is not None else [],
                                    int(y_randomise), int(seed), int(folds), int(repeats),
                                    str(activity), bool(page))
    result = _json.loads(summary)
    if page:
        result["page"] = html
    return result


def _columns_of(model, X):
    """Names for an array's columns: the model's names at its columns, D1, D2, ... elsewhere."""
    n = _np.shape(X)[1] if _np.ndim(X) == 2 else 0
    names = ["D%d" % (j + 1) for j in range(n)]
    for name, column in zip(model.names, model.columns):
        if column < n:
            names[column] = name
    return names


def read_data_set(path, compounds=None, descriptors=None):
    """Reads a velkor data set file with velkor's own reader.

    With its parameter block (compounds and descriptors None), or the data section alone of
    the counts given. Returns (X, y, parameters): X a pandas DataFrame named by the file's
    descriptor names (a numpy array without pandas), y a Series (array), parameters a dict of
    the block's fields (None without a block). search() on X names the file in its report.
    """
    x, names, y, parameters = _core._read_data_set(str(path), compounds, descriptors)
    try:
        import pandas
    except ImportError:
        return x, y, parameters
    frame = pandas.DataFrame(x, columns=names)
    frame.attrs["velkor_file"] = str(path)
    return frame, pandas.Series(y, name="activity"), parameters
