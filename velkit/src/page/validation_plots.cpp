#include "page/validation_plots.h"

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

// The training compounds and, when there are any, the test compounds as two series of the plot;
// `add(series, compound)` puts a compound's point into its series.
template <typename AddPoint>
void add_compound_series(ScatterPlot& plot, const ValidationResult& result, AddPoint add) {
  Series training = training_series();
  Series test = test_series();
  for (const CompoundResult& compound : result.compounds)
    add(compound.test ? test : training, compound);
  plot.series.push_back(training);
  if (!test.x.empty()) plot.series.push_back(test);
}

}  // namespace

std::string observed_vs_predicted_svg(const ValidationResult& result,
                                      const ValidationContext& context) {
  ScatterPlot plot;
  plot.title = "Observed against predicted";
  plot.x_label = "predicted " + activity_label(context);
  plot.y_label = "observed " + activity_label(context);
  plot.same_scale = true;
  add_compound_series(plot, result, [](Series& series, const CompoundResult& compound) {
    series.x.push_back(compound.predicted);
    series.y.push_back(compound.observed);
    series.names.push_back(compound.id);
  });
  ReferenceLine identity;
  identity.kind = ReferenceLine::Kind::identity;
  identity.label = "observed = predicted";
  plot.lines.push_back(identity);
  return render_scatter(plot);
}

std::string williams_svg(const ValidationResult& result) {
  ScatterPlot plot;
  plot.title = "Williams plot";
  plot.x_label = "leverage h";
  plot.y_label = "standardised residual";
  add_compound_series(plot, result, [](Series& series, const CompoundResult& compound) {
    series.x.push_back(compound.domain.leverage);
    series.y.push_back(compound.domain.standardised_residual);
    series.names.push_back(compound.id);
    const bool flagged = compound.domain.outside_domain || compound.domain.response_outlier;
    series.labels.push_back(flagged ? compound.id : "");
  });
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
  return render_scatter(plot);
}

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
  real.labels.push_back("the model");
  plot.series.push_back(real);
  return render_scatter(plot);
}

}  // namespace velkit
