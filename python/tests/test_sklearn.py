"""VelkorSelector and VelkorRegressor follow scikit-learn's conventions."""

import numpy as np
import pandas as pd
import pytest

sklearn = pytest.importorskip("sklearn")
from sklearn.base import clone  # noqa: E402
from sklearn.linear_model import LinearRegression  # noqa: E402
from sklearn.model_selection import KFold, cross_val_score  # noqa: E402
from sklearn.pipeline import make_pipeline  # noqa: E402
from sklearn.preprocessing import StandardScaler  # noqa: E402

import velkor  # noqa: E402
from velkor.sklearn import VelkorRegressor, VelkorSelector  # noqa: E402


def table(seed=1, m=40, n=8):
    rng = np.random.default_rng(seed)
    X = pd.DataFrame(rng.normal(size=(m, n)), columns=["d%d" % j for j in range(n)])
    y = 1.5 * X["d1"] - 2.0 * X["d4"] + 0.5 * X["d6"] + 0.05 * rng.normal(size=m)
    return X, y


def test_selector_picks_the_best_models_descriptors():
    X, y = table()
    selector = VelkorSelector(strategy="exhaustive", k=3, max_r=0.9).fit(X, y)
    assert list(selector.get_support(indices=True)) == [1, 4, 6]
    assert list(selector.get_feature_names_out()) == ["d1", "d4", "d6"]
    assert selector.transform(X).shape == (40, 3)
    assert selector.model_.names == velkor.search(X, y, strategy="h", k=3, max_r=0.9).best.names


def test_parameters_and_clone():
    selector = VelkorSelector(strategy="stepwise", k=2, max_r=0.7, seed=4)
    assert selector.get_params()["max_r"] == 0.7
    copy = clone(selector)
    assert copy.get_params() == selector.get_params() and copy is not selector
    copy.set_params(k=3, strategy="forward")
    assert copy.k == 3 and selector.k == 2
    assert clone(VelkorRegressor(k=4)).get_params()["k"] == 4


def test_selector_in_a_pipeline_with_cross_validation():
    X, y = table(seed=2)
    pipe = make_pipeline(VelkorSelector(strategy="forward", k=3), LinearRegression())
    scores = cross_val_score(pipe, X, y, cv=KFold(5, shuffle=True, random_state=0))
    assert len(scores) == 5 and min(scores) > 0.95
    # Arrays work the same as tables, behind a scaler too.
    scaled = make_pipeline(StandardScaler(), VelkorSelector(strategy="h", k=3, max_r=0.9),
                           LinearRegression())
    assert min(cross_val_score(scaled, X.to_numpy(), y.to_numpy(), cv=4)) > 0.95


def test_regressor_predicts_with_velkors_model():
    X, y = table(seed=3)
    regressor = VelkorRegressor(strategy="h", k=3, max_r=0.9).fit(X, y)
    model = velkor.fit(X, y, regressor.model_.names)
    assert regressor.predict(X) == pytest.approx(model.predict(X), rel=1e-12)
    assert regressor.predict(X.to_numpy()) == pytest.approx(model.predict(X), rel=1e-12)
    assert regressor.score(X, y) == pytest.approx(model.r2, rel=1e-10)
    assert np.count_nonzero(regressor.coef_) == 3
    assert regressor.intercept_ == model.intercept
    reference = LinearRegression().fit(X[model.names], y)
    assert regressor.predict(X) == pytest.approx(reference.predict(X[model.names]), rel=1e-9)
    assert min(cross_val_score(VelkorRegressor(strategy="forward", k=3), X, y, cv=5)) > 0.95


def test_bad_input_raises_velkors_message_in_the_parts_too():
    X, y = table()
    X.iloc[3, 2] = np.nan
    with pytest.raises(ValueError, match="Compound no. 4, descriptor 'd2'"):
        VelkorSelector(k=2).fit(X, y)


def test_fitted_parts_pickle():
    import pickle

    X, y = table(seed=4)
    selector = VelkorSelector(strategy="h", k=3, max_r=0.9).fit(X, y)
    again = pickle.loads(pickle.dumps(selector))
    assert list(again.get_feature_names_out()) == list(selector.get_feature_names_out())
    assert again.result_.report == selector.result_.report
    model = again.model_
    assert model.names == selector.model_.names and model.q2 == selector.model_.q2
    assert model.predict(X) == pytest.approx(selector.model_.predict(X), rel=0, abs=0)
    assert velkor.validate(model, X, y)["model"]["k"] == 3
