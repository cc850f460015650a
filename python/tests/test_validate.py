"""validate() hands over velkit validate's statistics and domain flags as a dict; the figures
agree with an independent computation in numpy."""

import numpy as np
import pandas as pd
import pytest

import velkor


def split_table(seed=4):
    rng = np.random.default_rng(seed)
    X = pd.DataFrame(rng.normal(size=(30, 5)), columns=["logP", "MR", "sigma", "Es", "HOMO"],
                     index=["compound-%d" % i for i in range(30)])
    y = pd.Series(1.2 * X["logP"] - 0.7 * X["Es"] + 0.2 * rng.normal(size=30), index=X.index,
                  name="pIC50")
    X.iloc[27, 0] = 6.0  # far outside the training set's range of logP
    return X.iloc[:24], y.iloc[:24], X.iloc[24:], y.iloc[24:]


def test_statistics_and_domain_flags_agree_with_numpy():
    X_train, y_train, X_test, y_test = split_table()
    model = velkor.search(X_train, y_train, strategy="exhaustive", k=2, max_r=0.8).best
    assert model.names == ["logP", "Es"]
    result = velkor.validate(model, X_train, y_train, X_test, y_test)

    design = np.column_stack([np.ones(24), X_train[model.names].to_numpy()])
    c, *_ = np.linalg.lstsq(design, y_train.to_numpy(), rcond=None)
    fitted = design @ c
    rss = np.sum((y_train.to_numpy() - fitted) ** 2)
    tss = np.sum((y_train.to_numpy() - y_train.mean()) ** 2)
    assert result["training"]["r2"] == pytest.approx(1 - rss / tss, rel=1e-10)
    assert result["training"]["rmse"] == pytest.approx(np.sqrt(rss / 24), rel=1e-10)

    test_design = np.column_stack([np.ones(6), X_test[model.names].to_numpy()])
    predicted = test_design @ c
    press = np.sum((y_test.to_numpy() - predicted) ** 2)
    assert result["test"]["rmsep"] == pytest.approx(np.sqrt(press / 6), rel=1e-9)
    assert result["test"]["q2_f1"] == pytest.approx(
        1 - press / np.sum((y_test.to_numpy() - y_train.mean()) ** 2), rel=1e-9)

    inverse = np.linalg.inv(design.T @ design)
    limit = 3 * 3 / 24
    assert result["applicability_domain"]["warning_leverage"] == pytest.approx(limit)
    compounds = {row["id"]: row for row in result["compounds"]}
    assert len(compounds) == 30
    for i, name in enumerate(X_test.index):
        row = compounds[name]
        leverage = test_design[i] @ inverse @ test_design[i]
        assert row["set"] == "test"
        assert row["predicted"] == pytest.approx(predicted[i], rel=1e-10)
        assert row["leverage"] == pytest.approx(leverage, rel=1e-9)
        assert row["outside_domain"] == (leverage > limit)
    assert compounds["compound-27"]["outside_domain"]
    assert result["applicability_domain"]["test"]["outside_domain"] >= 1


def test_y_randomisation_and_the_page():
    X_train, y_train, _, _ = split_table()
    model = velkor.search(X_train, y_train, strategy="forward", k=2).best
    result = velkor.validate(model, X_train, y_train, y_randomise=8, seed=3, page=True)
    randomised = result["y_randomisation"]
    assert randomised["runs"] == 8 and randomised["seed"] == 3
    assert randomised["max_r2"] < model.r2
    assert result["test"] is None
    assert result["page"].startswith("<!DOCTYPE html>") and "<svg" in result["page"]
    # The same seed gives the same reruns.
    again = velkor.validate(model, X_train, y_train, y_randomise=8, seed=3)
    assert again["y_randomisation"] == randomised


def test_a_model_of_another_training_set_is_refused():
    X_train, y_train, _, _ = split_table()
    model = velkor.fit(X_train, y_train, ["logP", "Es"])
    assert velkor.validate(model, X_train, y_train)["model"]["strategy"] == "c"
    with pytest.raises(ValueError, match="does not belong to this training set"):
        velkor.validate(model, X_train, y_train * 2.0)
    with pytest.raises(ValueError, match="'Es' is not in the test set"):
        velkor.validate(model, X_train, y_train, X_train[["logP", "MR"]], y_train)
