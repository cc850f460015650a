"""velkor's searches as scikit-learn parts.

    from velkor.sklearn import VelkorSelector, VelkorRegressor
    pipe = make_pipeline(VelkorSelector(strategy="exhaustive", k=3), LinearRegression())
    cross_val_score(pipe, X, y, cv=5)

VelkorSelector picks the descriptors of the best model velkor's search reports (the model the
report ends with); VelkorRegressor picks them the same way and predicts with that model's
least-squares coefficients. Both take the settings of velkor.search and follow scikit-learn's
conventions (get_params/set_params, clone, Pipeline, cross_val_score). Importing this module
needs scikit-learn; ``import velkor`` does not.
"""

import numpy as np
from sklearn.base import BaseEstimator, RegressorMixin
from sklearn.feature_selection import SelectorMixin
from sklearn.utils.validation import check_is_fitted

import velkor

__all__ = ["VelkorSelector", "VelkorRegressor"]


class _VelkorSearch(BaseEstimator):
    """The settings of velkor.search and the search itself, shared by the selector and the
    regressor."""

    def __init__(self, strategy="forward", k=3, max_r=0.8, remove=False, min_r=0.8, start=1,
                 centre=False, minmax=False, seed=None, descriptors=None, genes=None,
                 mutation=None, verbose=False):
        self.strategy = strategy
        self.k = k
        self.max_r = max_r
        self.remove = remove
        self.min_r = min_r
        self.start = start
        self.centre = centre
        self.minmax = minmax
        self.seed = seed
        self.descriptors = descriptors
        self.genes = genes
        self.mutation = mutation
        self.verbose = verbose

    def _search(self, X, y):
        if hasattr(X, "columns"):
            self.feature_names_in_ = np.asarray([str(name) for name in X.columns], dtype=object)
            names = list(self.feature_names_in_)
        else:
            if hasattr(self, "feature_names_in_"):
                del self.feature_names_in_
            names = None
        self.n_features_in_ = np.shape(X)[1] if np.ndim(X) == 2 else 0
        self.result_ = velkor.search(
            X, y, strategy=self.strategy, k=self.k, max_r=self.max_r, remove=self.remove,
            min_r=self.min_r, start=self.start, centre=self.centre, minmax=self.minmax,
            seed=self.seed, columns=names, descriptors=self.descriptors, genes=self.genes,
            mutation=self.mutation, verbose=self.verbose)
        self.model_ = self.result_.best
        if self.model_ is None:
            raise ValueError("velkor's %s search reported no model of %d descriptors (is max_r "
                             "too low?)" % (self.strategy, self.k))
        self.support_ = np.zeros(self.n_features_in_, dtype=bool)
        self.support_[self.model_.columns] = True
        return self


class VelkorSelector(SelectorMixin, _VelkorSearch):
    """Keeps the descriptors of the best model of velkor's search."""

    def fit(self, X, y):
        return self._search(X, y)

    def _get_support_mask(self):
        check_is_fitted(self, "support_")
        return self.support_

    def _more_tags(self):
        return {"allow_nan": False, "requires_y": True}


class VelkorRegressor(RegressorMixin, _VelkorSearch):
    """Selects descriptors by velkor's search and predicts with the least-squares fit of the
    model it ends with."""

    def fit(self, X, y):
        self._search(X, y)
        self.intercept_ = self.model_.intercept
        self.coef_ = np.zeros(self.n_features_in_)
        self.coef_[self.model_.columns] = self.model_.coefficients
        return self

    def predict(self, X):
        check_is_fitted(self, "model_")
        if np.ndim(X) != 2 or np.shape(X)[1] != self.n_features_in_:
            raise ValueError("X has %s descriptors; the regressor was fitted on %d."
                             % (np.shape(X)[1] if np.ndim(X) == 2 else "no", self.n_features_in_))
        if hasattr(X, "columns") and hasattr(self, "feature_names_in_"):
            return self.model_.predict(X)
        return self.model_.predict(np.asarray(X, dtype=float))
