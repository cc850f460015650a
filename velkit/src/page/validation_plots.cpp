#include "page/validation_plots.h"

#include <algorithm>
#include <cmath>

#include "page/scatter_plot.h"

namespace velkit {

namespace {

// Training and test differ in shape and fill as well as colour, so that the plots read in
// print: filled blue circles and open red triangles.
Series training_series() {
  Series series;
  series.label = "training";
  series.marker = Marker::circle;
  series.colour = "#1f5fa8";
  series.filled = true;
  return series;
}

Series test_series() {
  Series series;
  series.label = "test";
  series.marker = Marker::triangle;
  series.colour = "#c0392b";
  series.filled = false;
  series.size = 5.0;
  return series;
}

// Where each compound's point is: its series (0 training, 1 test) and its index there.
struct PointPlace {
  std::size_t series;
  std::size_t point;
};

// The training compounds and, when there are any, the test compounds as two series of the plot;
// `add(series, compound)` puts a compound's point into its series. Returns each compound's place.
template <typename AddPoint>
std::vector<PointPlace> add_compound_series(ScatterPlot& plot, const ValidationResult& result,
                                            AddPoint add) {
  Series training = training_series();
  Series test = test_series();
  std::vector<PointPlace> places;
  for (const CompoundResult& compound : result.compounds) {
    Series& series = compound.test ? test : training;
    places.push_back({compound.test ? 1u : 0u, series.x.size()});
    add(series, compound);
  }
  const bool any_test = !test.x.empty();
  plot.series.push_back(training);
  if (any_test) plot.series.push_back(test);
  return places;
}

// The labels wanted: the flagged compounds, by turns the one of highest leverage beyond h* and
// the one of largest |standardised residual| beyond 3, each once, so that a plot with room for
// only a few labels names the most extreme of both kinds.
void want_labels(ScatterPlot& plot, const ValidationResult& result,
                 const std::vector<PointPlace>& places) {
  std::vector<std::size_t> by_leverage, by_residual;
  for (std::size_t i = 0; i < result.compounds.size(); ++i) {
    const DomainPoint& domain = result.compounds[i].domain;
    if (domain.outside_domain) by_leverage.push_back(i);
    if (domain.response_outlier) by_residual.push_back(i);
  }
  const auto domain = [&result](std::size_t i) { return result.compounds[i].domain; };
  std::stable_sort(by_leverage.begin(), by_leverage.end(), [&](std::size_t a, std::size_t b) {
    return domain(a).leverage > domain(b).leverage;
  });
  std::stable_sort(by_residual.begin(), by_residual.end(), [&](std::size_t a, std::size_t b) {
    return std::fabs(domain(a).standardised_residual) > std::fabs(domain(b).standardised_residual);
  });
  std::vector<bool> taken(result.compounds.size(), false);
  const auto take = [&](std::size_t i) {
    if (taken[i]) return;
    taken[i] = true;
    plot.labels.push_back({places[i].series, places[i].point, result.compounds[i].id});
  };
  for (std::size_t r = 0; r < std::max(by_leverage.size(), by_residual.size()); ++r) {
    if (r < by_leverage.size()) take(by_leverage[r]);
    if (r < by_residual.size()) take(by_residual[r]);
  }
}

}  // namespace

RenderedPlot observed_vs_predicted_plot(const ValidationResult& result,
                                        const ValidationContext& context) {
  ScatterPlot plot;
  plot.title = "Observed against predicted";
  plot.x_label = "predicted " + activity_label(context);
  plot.y_label = "observed " + activity_label(context);
  plot.same_scale = true;
  const std::vector<PointPlace> places =
      add_compound_series(plot, result, [](Series& series, const CompoundResult& compound) {
        series.x.push_back(compound.predicted);
        series.y.push_back(compound.observed);
        series.names.push_back(compound.id);
      });
  want_labels(plot, result, places);
  ReferenceLine identity;
  identity.kind = ReferenceLine::Kind::identity;
  identity.label = "observed = predicted";
  plot.lines.push_back(identity);
  return render_scatter_plot(plot);
}

RenderedPlot williams_plot(const ValidationResult& result) {
  ScatterPlot plot;
  plot.title = "Williams plot";
  plot.x_label = "leverage h";
  plot.y_label = "standardised residual";
  const std::vector<PointPlace> places =
      add_compound_series(plot, result, [](Series& series, const CompoundResult& compound) {
        series.x.push_back(compound.domain.leverage);
        series.y.push_back(compound.domain.standardised_residual);
        series.names.push_back(compound.id);
      });
  want_labels(plot, result, places);
  for (double limit : {kResponseOutlierLimit, -kResponseOutlierLimit}) {
    ReferenceLine line;
    line.value = limit;
    line.label = limit > 0 ? "+3"
                           : "\xE2\x88\x92"
                             "3";
    plot.lines.push_back(line);
  }
  ReferenceLine h_star;
  h_star.kind = ReferenceLine::Kind::vertical;
  h_star.value = result.warning_leverage;
  h_star.label = "h* = " + figure(result.warning_leverage, 3);
  plot.lines.push_back(h_star);
  return render_scatter_plot(plot);
}

std::string observed_vs_predicted_svg(const ValidationResult& result,
                                      const ValidationContext& context) {
  return observed_vs_predicted_plot(result, context).svg;
}

std::string williams_svg(const ValidationResult& result) { return williams_plot(result).svg; }

std::string y_randomisation_svg(const ValidationResult& result) {
  ScatterPlot plot;
  plot.title = "Y-randomisation";
  plot.x_label = "r\xC2\xB2";
  plot.y_label = "Q\xC2\xB2 (leave-one-out)";
  plot.x_ceiling = 1.0;
  plot.y_ceiling = 1.0;
  Series randomised;
  randomised.label = "randomised activities";
  randomised.marker = Marker::square;
  randomised.colour = "#7f7f7f";
  randomised.filled = false;
  randomised.size = 3.5;
  // A run whose Q2 is undefined has no place on the plot; the legend counts it.
  int undefined = 0;
  for (const RandomisedModel& model : result.randomisation->models) {
    if (std::isnan(model.q2)) {
      ++undefined;
      continue;
    }
    randomised.x.push_back(model.r2);
    randomised.y.push_back(model.q2);
  }
  if (undefined > 0)
    randomised.label += " (" + std::to_string(randomised.x.size()) + " shown, " +
                        std::to_string(undefined) + " with Q\xC2\xB2 undefined)";
  plot.series.push_back(randomised);
  if (std::isnan(result.q2_loo)) {
    // The model's Q2 is undefined: its r2 as a line, and the plot says why there is no diamond.
    ReferenceLine model;
    model.kind = ReferenceLine::Kind::vertical;
    model.value = result.training.r2;
    model.label = "the model: r\xC2\xB2 " + figure(result.training.r2, 3) + ", Q\xC2\xB2 undefined";
    plot.lines.push_back(model);
    return render_scatter(plot);
  }
  Series real;
  real.label = "the model";
  real.marker = Marker::diamond;
  real.colour = "#c0392b";
  real.size = 6.5;
  real.x.push_back(result.training.r2);
  real.y.push_back(result.q2_loo);
  plot.series.push_back(real);
  plot.labels.push_back({1, 0, "the model"});
  return render_scatter(plot);
}

}  // namespace velkit
