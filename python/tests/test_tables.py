"""Tables in, models out: a DataFrame's names carry through, and a fitted model's statistics
agree with an independent least-squares fit in numpy."""

import numpy as np
import pandas as pd
import pytest

import velkor


def phenol_like(seed=0, m=24):
    rng = np.random.default_rng(seed)
    frame = pd.DataFrame(rng.normal(size=(m, 5)),
                         columns=["logP", "MR", "sigma", "Chi(1,v)", "E[HOMO]"])
    y = 0.9 * frame["logP"] - 0.6 * frame["Chi(1,v)"] + 0.1 * rng.normal(size=m) + 2.0
    return frame, pd.Series(y, name="pIC50")


def test_dataframe_names_carry_through():
    X, y = phenol_like()
    result = velkor.search(X, y, strategy="exhaustive", k=2, max_r=0.9)
    assert result.best.names == ["logP", "Chi(1,v)"]
    assert result.best.columns == [0, 3]
    assert "\nChi(1,v)            \t-0.6" in result.report
    # A numpy array gets the names given, or D1 ... Dn.
    named = velkor.search(X.to_numpy(), y.to_numpy(), strategy="h", k=2, max_r=0.9,
                          columns=list(X.columns))
    assert named.best.names == ["logP", "Chi(1,v)"]
    plain = velkor.search(X.to_numpy(), y.to_numpy(), strategy="h", k=2, max_r=0.9)
    assert plain.best.names == ["D1", "D4"]
    # The report does not depend on the table's memory layout.
    assert velkor.search(np.asfortranarray(X.to_numpy()), y.to_numpy(), strategy="h", k=2,
                         max_r=0.9, columns=list(X.columns)).report == named.report


def loo_q2(design, y):
    press = 0.0
    for i in range(len(y)):
        keep = np.arange(len(y)) != i
        c, *_ = np.linalg.lstsq(design[keep], y[keep], rcond=None)
        press += (y[i] - design[i] @ c) ** 2
    return 1.0 - press / np.sum((y - y.mean()) ** 2)


def test_fit_agrees_with_numpy_least_squares():
    X, y = phenol_like(seed=3)
    model = velkor.fit(X, y, ["sigma", "logP", "MR"])
    assert model.names == ["sigma", "logP", "MR"] and model.columns == [2, 0, 1]
    design = np.column_stack([np.ones(len(y)), X[["sigma", "logP", "MR"]].to_numpy()])
    yv = y.to_numpy()
    c, *_ = np.linalg.lstsq(design, yv, rcond=None)
    residuals = yv - design @ c
    m, k = design.shape[0], 3
    se = np.sqrt(residuals @ residuals / (m - k - 1))
    errors = np.sqrt(np.diag(np.linalg.inv(design.T @ design))) * se
    r2 = 1.0 - residuals @ residuals / np.sum((yv - yv.mean()) ** 2)
    assert model.intercept == pytest.approx(c[0], rel=1e-10)
    assert model.coefficients == pytest.approx(c[1:], rel=1e-10)
    assert [model.intercept_error] + model.errors == pytest.approx(errors, rel=1e-9)
    assert model.t == pytest.approx(c[1:] / errors[1:], rel=1e-9)
    assert model.r2 == pytest.approx(r2, rel=1e-12)
    assert model.r == pytest.approx(np.sqrt(r2), rel=1e-12)
    assert model.se == pytest.approx(se, rel=1e-10)
    assert model.f == pytest.approx((m - k - 1) * r2 / (k * (1 - r2)), rel=1e-10)
    assert model.q2 == pytest.approx(loo_q2(design, yv), rel=1e-9)
    corr = np.corrcoef(X[["sigma", "logP", "MR"]].to_numpy(), rowvar=False)
    assert model.r_max == pytest.approx(np.max(np.abs(corr[np.triu_indices(3, 1)])), rel=1e-9)
    # Columns by number give the same model; one descriptor has no inter-correlation.
    assert velkor.fit(X.to_numpy(), y.to_numpy(), [2, 0, 1]).coefficients == model.coefficients
    assert velkor.fit(X, y, ["logP"]).r_max is None


def test_the_models_of_a_search_are_the_fits_of_their_columns():
    X, y = phenol_like(seed=5)
    for model in velkor.search(X, y, strategy="forward", k=3).models:
        again = velkor.fit(X, y, model.names)
        assert again.coefficients == model.coefficients
        assert again.r2 == model.r2 and again.q2 == model.q2


def test_predictions_by_name_and_by_column():
    X, y = phenol_like(seed=7)
    model = velkor.fit(X, y, ["MR", "logP"])
    expected = model.intercept + X["MR"] * model.coefficients[0] + X["logP"] * model.coefficients[1]
    assert model.predict(X) == pytest.approx(expected.to_numpy(), rel=1e-12)
    assert model.predict(X[["logP", "E[HOMO]", "MR"]]) == pytest.approx(expected.to_numpy())
    assert model.predict(X.to_numpy()) == pytest.approx(expected.to_numpy())
    with pytest.raises(ValueError, match="no descriptor 'MR'"):
        model.predict(X[["logP"]])


def test_read_data_set_with_and_without_a_parameter_block(tmp_path):
    path = tmp_path / "set.txt"
    path.write_text("4\n2h\n0.75\n1\n0\n0.8\n1\nX\ta\tb\n1\t2\n2\t1\n3\t5\n4\t4\nY\n1\n2\n3\n4.5\n")
    X, y, block = velkor.read_data_set(path)
    assert list(X.columns) == ["a", "b"] and list(y) == [1, 2, 3, 4.5]
    assert block == {"compounds": 4, "descriptors": 2, "strategy": "h", "max_r": 0.75, "k": 1,
                     "remove": False, "min_r": 0.8, "start": 1}
    section = tmp_path / "section.txt"
    section.write_text("X\ta\tb\n1\t2\n2\t1\n3\t5\n4\t4\nY\n1\n2\n3\n4.5\n")
    X2, y2, none = velkor.read_data_set(section, 4, 2)
    assert none is None and X2.equals(X) and list(y2) == list(y)
    with pytest.raises(ValueError, match="not a finite number"):
        section.write_text("X\ta\tb\n1\tnan\n2\t1\n3\t5\n4\t4\nY\n1\n2\n3\n4.5\n")
        velkor.read_data_set(section, 4, 2)


def test_centring_and_scaling_keep_the_fit():
    X, y = phenol_like(seed=9)
    plain = velkor.search(X, y, strategy="h", k=2, max_r=0.9).best
    centred = velkor.search(X, y, strategy="h", k=2, max_r=0.9, centre=True)
    scaled = velkor.search(X, y, strategy="h", k=2, max_r=0.9, minmax=True).best
    # Centred columns: the constant is the mean activity; r2 and the slopes do not change.
    assert centred.best.names == plain.names == scaled.names
    assert centred.best.intercept == pytest.approx(y.mean(), rel=1e-12)
    assert centred.best.r2 == pytest.approx(plain.r2, rel=1e-12)
    assert centred.best.coefficients == pytest.approx(plain.coefficients, rel=1e-10)
    # Min-max scaling multiplies each slope by its column's range.
    spans = (X[plain.names].max() - X[plain.names].min()).to_numpy()
    assert scaled.coefficients == pytest.approx(np.array(plain.coefficients) * spans, rel=1e-10)
    assert scaled.r2 == pytest.approx(plain.r2, rel=1e-12)
    assert "\n\nRemaining number of descriptors: 5\n" in centred.report
