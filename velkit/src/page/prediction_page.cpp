/*
 * Builds the HTML page of a prediction run and its two figures, all from one PredictionModel and
 * one PredictionSummary. The Insubria graph is only described here, as a ScatterPlot whose
 * scaling, label placing and drawing render_scatter does; the histogram is drawn bar by bar
 * through SvgWriter. prediction_html calls neither of the two: the caller draws them first and
 * hands in the SVG text. All three calls therefore need the same model and summary, or the counts
 * in the captions no longer fit the figures. Nothing is kept between calls and no file is written;
 * each function returns a string.
 */
#include "page/prediction_page.h"

#include <algorithm>

#include "page/html_report.h"
#include "page/scatter_plot.h"
#include "page/svg_writer.h"
#include "strategy_titles.h"
#include "structures/structure_drawing.h"
#include "validate/validation_outputs.h"

namespace velkit {

namespace {

// Appends to x, y and names in step, so index i means the same compound in all three. The renderer
// relies on that, both for the name it attaches to a marker and for the labels that insubria_svg
// requests by index.
void add_points(Series& series, const std::vector<PredictedCompound>& compounds) {
  for (const PredictedCompound& compound : compounds) {
    series.x.push_back(compound.prediction.leverage);
    series.y.push_back(compound.prediction.predicted);
    series.names.push_back(compound.id);
  }
}

// Gives the plain number when nothing was cut, otherwise says how much is shown: 200 of 1500
// becomes "the first 200 of 1500", and 80 of 80 just "80".
std::string count_text(std::size_t shown, std::size_t all) {
  return shown == all ? std::to_string(all)
                      : "the first " + std::to_string(shown) + " of " + std::to_string(all);
}

}  // namespace

// Plots up to three series, predicted activity over leverage, with h* and the training range as
// reference lines. Only the compounds in the summary's shown lists appear, which can be fewer than
// were predicted.
std::string insubria_svg(const PredictionModel& model, const PredictionSummary& summary) {
  ScatterPlot plot;
  plot.title = "Insubria graph";
  plot.x_label = "leverage h";
  plot.y_label = "predicted " + model.activity;
  Series training;
  training.label = "training";
  training.colour = "#b8b8b8";
  training.size = 3.0;
  // The three training vectors must run in the same order, with a fitted value for each leverage,
  // since the renderer walks them by one index. The height is the fitted activity, while the range
  // lines below come from the observed ones, so a training point may lie beyond them.
  training.x = model.training_leverage;
  training.y = model.training_fitted;
  training.names = model.training_ids;
  Series inside;
  inside.label = "inside the domain";
  inside.colour = "#1f5fa8";
  add_points(inside, summary.shown_inside);
  Series outside;
  outside.label = "outside the domain";
  outside.marker = Marker::triangle;
  outside.colour = "#c0392b";
  // Hollow triangles leave the markers they cover visible.
  outside.filled = false;
  outside.size = 5.0;
  add_points(outside, summary.shown_outside);
  // Series are drawn in the order they are pushed, so training has to come first to lie behind the
  // new compounds.
  plot.series.push_back(training);
  // An empty series would still get a legend entry, so it is left out.
  if (!inside.x.empty()) plot.series.push_back(inside);
  if (!outside.x.empty()) {
    // This stores a copy; the local series stays valid for the sorting and labelling below.
    plot.series.push_back(outside);
    // The compounds outside the domain are labelled, the highest leverage first.
    std::vector<std::size_t> order(outside.x.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices and not the series itself, because labels refer to points by their position in
    // it. The renderer places labels in the order given until room or its limit runs out, so the
    // highest leverages get the first choice; equal leverages keep the summary's order.
    std::stable_sort(order.begin(), order.end(), [&outside](std::size_t a, std::size_t b) {
      return outside.x[a] > outside.x[b];
    });
    // The outside series was pushed last, so size() - 1 is its index: 2 when there are compounds
    // inside the domain, 1 when there are none.
    for (std::size_t i : order)
      plot.labels.push_back({plot.series.size() - 1, i, outside.names[i]});
  }
  // The renderer widens the axes to take in reference lines, so h* is visible even if no compound
  // comes near it.
  ReferenceLine h_star;
  h_star.kind = ReferenceLine::Kind::vertical;
  h_star.value = model.warning_leverage;
  h_star.label = "h* = " + figure(model.warning_leverage, 3);
  plot.lines.push_back(h_star);
  // Yields iterators that are dereferenced below, so the model must hold at least one observed
  // training activity.
  const auto [low, high] =
      std::minmax_element(model.training_observed.begin(), model.training_observed.end());
  ReferenceLine lowest;
  lowest.value = *low;
  lowest.label = "training min";
  lowest.dash = "2 3";
  ReferenceLine highest = lowest;
  highest.value = *high;
  highest.label = "training max";
  plot.lines.push_back(lowest);
  plot.lines.push_back(highest);
  // Keeps only the SVG; the names of compounds that got no label are dropped, though the drawing
  // itself still notes their number.
  return render_scatter(plot);
}

// Draws one bar per bin plus one at each end for the predictions beyond the binned range. Bars and
// x ticks share the same slot scale, so a change to one must be made to the other.
std::string prediction_histogram_svg(const PredictionModel& model,
                                     const PredictionSummary& summary) {
  constexpr double width = 640, height = 430, left = 74, right = 28, top = 52, bottom = 76;
  const PredictionHistogram& histogram = summary.histogram;
  SvgWriter svg(width, height, "Predictions");
  TextStyle title;
  title.size = 16;
  title.bold = true;
  title.anchor = Anchor::middle;
  svg.text(width / 2, 28, "Predictions", title);
  // Two bars more than the bins: the predictions below and above the binned range.
  const int bars = kHistogramBins + 2;
  // The extra slot in the divisor stays free at the right: the last bar ends 1.1 slots before the
  // plot area does.
  const double slot = (width - left - right) / (bars + 1);
  std::size_t most = std::max(histogram.below, histogram.above);
  for (std::size_t count : histogram.counts) most = std::max(most, count);
  // With no predictions the range would be 0 to 0, and py divides by its top; asking for at least
  // 5 prevents that and keeps a few compounds from filling the whole height.
  const Ticks y_ticks = nice_ticks(0.0, static_cast<double>(std::max<std::size_t>(most, 5)), 5);
  // SVG's y grows downwards, so counts are subtracted from the baseline at 430 - 76 = 354. The
  // full scale is 302 pixels high: a count of half y_ticks.high lands at 354 - 151 = 203.
  const auto py = [&](double count) {
    return height - bottom - count / y_ticks.high * (height - top - bottom);
  };
  Paint grid;
  grid.stroke = "#e3e3e3";
  Paint axis;
  axis.stroke = "#444";
  TextStyle tick;
  tick.size = 12;
  tick.anchor = Anchor::end;
  for (double value : y_ticks.values) {
    svg.line(left, py(value), width - right, py(value), grid);
    svg.text(left - 8, py(value) + 4, tick_label(value, y_ticks.decimals), tick);
  }
  svg.line(left, height - bottom, width - right, height - bottom, axis);
  svg.line(left, top, left, height - bottom, axis);
  Paint bar;
  bar.fill = "#1f5fa8";
  bar.fill_opacity = 0.7;
  bar.stroke = "#1f5fa8";
  Paint beyond = bar;
  beyond.fill = "#c0392b";
  beyond.stroke = "#c0392b";
  // Also the divisor for the tick positions below, so histogram.high must lie above histogram.low.
  const double bin_width = (histogram.high - histogram.low) / kHistogramBins;
  // Each bar sits in a group of its own that carries its tooltip. A bar takes 0.9 of its slot,
  // which leaves a tenth as the gap to the next; a count of zero gives a rectangle of no height.
  const auto draw_bar = [&](double x, std::size_t count, const Paint& paint,
                            const std::string& tooltip) {
    svg.begin_group(tooltip);
    svg.rect(x, py(static_cast<double>(count)), slot * 0.9,
             height - bottom - py(static_cast<double>(count)), paint);
    svg.end_group();
  };
  const double first = left + slot;  // the bins start after the "below" bar and a gap
  draw_bar(left, histogram.below, beyond,
           std::to_string(histogram.below) + " below " + figure(histogram.low, 3, true));
  for (int b = 0; b < kHistogramBins; ++b) {
    // Computed from the index, not by adding up widths, so rounding errors do not build up across
    // the bins.
    const double from = histogram.low + b * bin_width;
    draw_bar(first + b * slot, histogram.counts[b], bar,
             std::to_string(histogram.counts[b]) + " from " + figure(from, 3, true) + " to " +
                 figure(from + bin_width, 3, true));
  }
  draw_bar(first + kHistogramBins * slot, histogram.above, beyond,
           std::to_string(histogram.above) + " above " + figure(histogram.high, 3, true));
  TextStyle label;
  label.size = 12;
  label.anchor = Anchor::middle;
  // Below the tick labels, so that they never meet the first and last tick.
  svg.text(left + slot * 0.45, height - bottom + 34, "below", label);
  // 0.45 of a slot is half a bar's width, which centres the word under its bar.
  svg.text(first + kHistogramBins * slot + slot * 0.45, height - bottom + 34, "above", label);
  const Ticks x_ticks = nice_ticks(histogram.low, histogram.high, 6);
  for (double value : x_ticks.values) {
    // A tick outside the binned range would fall under the "below" or "above" bar, where the scale
    // does not hold.
    if (value < histogram.low || value > histogram.high) continue;
    // Turns a value into bins and then into slots: one that lies 2.5 bin widths above
    // histogram.low is drawn 2.5 slots right of the first bin's left edge.
    const double x = first + (value - histogram.low) / bin_width * slot;
    svg.line(x, height - bottom, x, height - bottom + 5, axis);
    svg.text(x, height - bottom + 18, tick_label(value, x_ticks.decimals), label);
  }
  TextStyle axis_title;
  axis_title.size = 13;
  axis_title.anchor = Anchor::middle;
  svg.text((first + width - right) / 2, height - 12, "predicted " + model.activity, axis_title);
  axis_title.rotate = -90;
  svg.text(20, (top + height - bottom) / 2, "compounds", axis_title);
  return svg.document();
}

// Assembles the page top to bottom in one string. Paths, the equation and compound texts are
// escaped on the way in, whereas the two figures are markup and go through page_svg instead.
std::string prediction_html(const PredictionModel& model, const PredictionSummary& summary,
                            const PredictionContext& context, const std::string& insubria,
                            const std::string& histogram) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Predictions "
      "of " +
      xml_escape(context.table_path) + "</title>\n<style>" + page_style() +
      "</style>\n</head>\n<body>\n";
  html += "<h1>Predictions</h1>\n<p class=\"sources\">model " + xml_escape(context.model_path) +
          "<br>compounds " + xml_escape(summary.source) + "<br>predictions " +
          xml_escape(context.out_path) + "</p>\n";
  html += "<h2>Model</h2>\n<p class=\"equation\">" + xml_escape(prediction_equation(model)) +
          "</p>\n<p>" + velkor::strategy_name(model.provenance.strategy) + ", " +
          std::to_string(model.k) + " descriptors, " + std::to_string(model.m) +
          " training compounds; r\xC2\xB2 " + page_number(model.r2) + ", Q\xC2\xB2 leave-one-out " +
          page_number(model.q2) + ", s " + page_number(model.s) + ".</p>\n";

  // Unsigned subtraction: the summary must never count more compounds inside than predicted.
  const std::size_t outside = summary.predicted - summary.inside;
  html += "<h2>Applicability domain</h2>\n<table>\n";
  const auto row = [](const std::string& label, const std::string& value) {
    return "<tr>" + page_cell(label, true) + page_cell(value) + "</tr>\n";
  };
  html += row("compounds read", std::to_string(summary.read)) +
          row("predicted", std::to_string(summary.predicted)) +
          row("not predicted", std::to_string(summary.unpredictable)) +
          row("inside the domain", std::to_string(summary.inside)) +
          row("outside the domain", std::to_string(outside)) +
          row("leverage h > h* = " + page_number(model.warning_leverage),
              std::to_string(summary.beyond_leverage)) +
          row("a descriptor outside its training range", std::to_string(summary.outside_range)) +
          row("mean distance to the " + std::to_string(model.neighbours) +
                  " nearest training compounds > " + page_number(model.distance_threshold),
              std::to_string(summary.beyond_distance));
  html += "</table>\n";
  // Present only when there are statistics against observed activities. Its first row counts the
  // compounds with an observation, not all the predicted ones.
  if (summary.external) {
    const ExternalStatistics& ext = *summary.external;
    html += "<h2>Observed activities</h2>\n<table>\n";
    html += row("compounds", std::to_string(summary.observed.size())) +
            row("RMSEP", page_number(ext.rmsep)) + row("MAE", page_number(ext.mae)) +
            row("Q\xC2\xB2 F1", page_number(ext.q2_f1)) +
            row("Q\xC2\xB2 F2", page_number(ext.q2_f2)) +
            row("Q\xC2\xB2 F3", page_number(ext.q2_f3)) + row("CCC", page_number(ext.ccc)) +
            row("r\xC2\xB2 observed vs predicted", page_number(ext.r2)) +
            row("r\xC2\xB2m (mean)", page_number(ext.r2m_mean)) +
            row("\xCE\x94r\xC2\xB2m", page_number(ext.delta_r2m));
    html += "</table>\n";
  }

  // The graph draws just the shown lists, so the caption states the cut when they fall short of
  // the predicted total; the histogram's caption gives the full total.
  const std::size_t plotted = summary.shown_inside.size() + summary.shown_outside.size();
  html +=
      "<h2>Plots</h2>\n<div class=\"figures\">\n<figure>" + page_svg(insubria) +
      "<figcaption>Insubria graph: predicted activity against leverage. The training "
      "compounds are grey behind the new ones; the dashed vertical line is h*, the dotted "
      "lines the lowest and highest training activity. " +
      (plotted < summary.predicted ? count_text(plotted, summary.predicted) + " compounds shown."
                                   : std::string()) +
      "</figcaption></figure>\n<figure>" + page_svg(histogram) + "<figcaption>Predictions of all " +
      std::to_string(summary.predicted) +
      " compounds, over the training range of the activity widened by a quarter on each "
      "side; red bars count those below and above.</figcaption></figure>\n</div>\n";

  html += "<h2>Compounds</h2>\n<p>Outside the domain first (" +
          count_text(summary.shown_outside.size(), outside) + "), then inside (" +
          count_text(summary.shown_inside.size(), summary.inside) + "); every compound is in " +
          xml_escape(context.out_path) + ".</p>\n";
  // Settled before the header is written, because header and rows must agree on the number of
  // columns. One compound with a SMILES is enough to add the column for all.
  bool structures = false;
  for (const std::vector<PredictedCompound>* part : {&summary.shown_outside, &summary.shown_inside})
    for (const PredictedCompound& compound : *part)
      structures = structures || !compound.smiles.empty();
  html += "<table>\n<tr><th class=\"text\">id</th>" +
          std::string(structures ? "<th>structure</th>" : "") + "<th>" +
          std::string(summary.place) + "</th><th>predicted</th><th>95% from</th><th>95% to</th>" +
          (context.observed ? "<th>observed</th><th>residual</th>" : "") +
          "<th>leverage</th><th>distance</th><th class=\"text\">domain</th></tr>\n";
  for (const std::vector<PredictedCompound>* part : {&summary.shown_outside, &summary.shown_inside})
    for (const PredictedCompound& compound : *part) {
      const CompoundPrediction& p = compound.prediction;
      // An empty text means the compound is inside the domain. It decides both the row's
      // highlighting and the wording of the last cell, so the two cannot disagree.
      const std::string reasons = domain_reasons(model, p);
      html += reasons.empty() ? "<tr>" : "<tr class=\"flagged\">";
      html += page_cell(compound.id, true);
      if (structures) {
        // The structure as RDKit draws it; a SMILES it cannot draw as text.
        const std::optional<std::string> svg = structure_svg(compound.smiles, 120, 90);
        // The drawing is inserted as markup in a box of the size requested above; the fallback
        // text has to be escaped, as SMILES is plain input.
        html += "<td style=\"padding: 0.1em 0.4em\">" +
                (svg ? "<div style=\"width: 120px; height: 90px\">" + *svg + "</div>"
                     : "<code>" + xml_escape(compound.smiles) + "</code>") +
                "</td>";
      }
      html += page_cell(std::to_string(compound.line)) + page_cell(page_number(p.predicted)) +
              page_cell(page_number(p.lower)) + page_cell(page_number(p.upper));
      // Must follow the same condition as the header's two extra columns. A compound without an
      // observation gets two blank cells, so that leverage and distance stay in their columns. The
      // residual is observed minus predicted: 6.2 observed and 5.9 predicted give 0.3, positive
      // where the model predicts too low.
      if (context.observed)
        html += compound.observed ? page_cell(page_number(*compound.observed)) +
                                        page_cell(page_number(*compound.observed - p.predicted))
                                  : page_cell("") + page_cell("");
      html += page_cell(page_number(p.leverage)) + page_cell(page_number(p.distance, 3)) +
              page_cell(reasons.empty() ? "inside" : "outside: " + reasons, true) + "</tr>\n";
    }
  html += "</table>\n";
  if (summary.unpredictable > 0) {
    html += "<h2>Not predicted</h2>\n<table>\n<tr><th class=\"text\">id</th><th>" +
            std::string(summary.place) + "</th><th class=\"text\">reason</th></tr>\n";
    // Rows come from the listed compounds only; the full count stands as "not predicted" in the
    // domain table.
    for (const UnpredictableCompound& compound : summary.unpredictable_listed)
      html += "<tr>" + page_cell(compound.id, true) + page_cell(std::to_string(compound.line)) +
              page_cell(compound.reason, true) + "</tr>\n";
    html += "</table>\n";
  }
  return html + "</body>\n</html>\n";
}

}  // namespace velkit
