#include "page/html_report.h"

#include <algorithm>
#include <vector>

#include "page/svg_writer.h"
#include "strategy_titles.h"
#include "structures/structure_drawing.h"

namespace velkit {

namespace {

const char* const kStyle = R"(
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; color: #222; margin: 2em auto;
       max-width: 1100px; padding: 0 1em; line-height: 1.4; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.25em; border-bottom: 1px solid #ccc; padding-bottom: 0.2em; margin-top: 1.8em; }
.sources { color: #555; font-size: 0.9em; }
.equation { font-family: "DejaVu Sans Mono", monospace; background: #f4f4f4; padding: 0.6em 0.8em;
            border-left: 4px solid #1f5fa8; overflow-wrap: anywhere; }
table { border-collapse: collapse; margin: 0.5em 0 1em 0; font-size: 0.92em; }
th, td { padding: 0.25em 0.7em; border-bottom: 1px solid #e2e2e2; text-align: right; }
th { background: #f0f0f0; }
td.text, th.text { text-align: left; }
tr.flagged td { background: #fff3cd; }
.figures { display: flex; flex-wrap: wrap; gap: 1em; }
.figures figure { margin: 0; }
.figures svg { width: 520px; max-width: 100%; height: auto; border: 1px solid #ddd; }
figcaption { font-size: 0.85em; color: #555; max-width: 520px; }
.warning { background: #fff3cd; border-left: 4px solid #c0392b; padding: 0.4em 0.8em; }
td.note { color: #555; font-size: 0.9em; max-width: 22em; white-space: normal; }
.unlabelled { font-size: 0.85em; color: #555; max-width: 520px; margin: 0.3em 0 0 0; }
.stats { display: flex; flex-wrap: wrap; gap: 2em; align-items: flex-start; }
td.structure { padding: 0.1em 0.4em; text-align: center; }
td.structure svg { width: 120px; height: 90px; display: block; }
td.structure code, .gallery code { font-size: 0.8em; overflow-wrap: anywhere; color: #8a1c1c; }
.gallery { display: flex; flex-wrap: wrap; gap: 1em; }
.gallery figure { margin: 0; border: 1px solid #ddd; padding: 0.4em; width: 280px; }
.gallery svg { width: 280px; height: 210px; display: block; }
)";

constexpr int kSmallWidth = 120, kSmallHeight = 90;
constexpr int kLargeWidth = 280, kLargeHeight = 210;

// The structure drawn, or its SMILES as text when RDKit cannot read it.
std::string drawing(const std::string& smiles, int width, int height) {
  if (smiles.empty()) return "";
  if (const std::optional<std::string> svg = structure_svg(smiles, width, height)) return *svg;
  return "<code title=\"RDKit cannot read this SMILES\">" + xml_escape(smiles) + "</code>";
}

// A figure for the page: as in the summary, with a minus sign rather than a hyphen.
std::string shown(double value, int decimals = 4, bool significant = false) {
  return with_minus_sign(figure(value, decimals, significant));
}

std::string cell(const std::string& text, bool is_text = false) {
  return std::string(is_text ? "<td class=\"text\">" : "<td>") + xml_escape(text) + "</td>";
}

std::string stat_row(const std::string& label, double value) {
  return "<tr>" + cell(label, true) + cell(shown(value)) + "</tr>\n";
}

std::string count_row(const std::string& label, int count) {
  return "<tr>" + cell(label, true) + cell(std::to_string(count)) + "</tr>\n";
}

// The summary's plain "Q2" and "r2" as people read them on the page.
std::string with_q_squared(std::string text) {
  for (std::string::size_type at; (at = text.find("Q2")) != std::string::npos;)
    text.replace(at, 2, "Q\xC2\xB2");
  return text;
}

// An SVG document without its XML declaration, to stand inside the page.
std::string inline_svg(const std::string& document) {
  const std::string::size_type start = document.find("<svg");
  return start == std::string::npos ? document : document.substr(start);
}

std::string model_section(const ValidationResult& result, const ValidationContext& context) {
  std::string html =
      "<h2>Model</h2>\n<p>Model " + std::to_string(result.model_number) + " of " +
      std::to_string(result.model_count) +
      " in the report: " + velkor::strategy_name(result.strategy) + ", " +
      std::to_string(result.k) +
      " descriptors. The refit on the training set gives the report's coefficients.</p>\n";
  html += "<p class=\"equation\">" + xml_escape(model_equation(result, context)) + "</p>\n";
  html +=
      "<table>\n<tr><th class=\"text\">term</th><th>coefficient</th><th>standard error</th><th>t</th></tr>\n";
  auto row = [](const ModelTerm& term) {
    return "<tr>" + cell(term.name, true) + cell(shown(term.coefficient, 6, true)) +
           cell(shown(term.error, 6, true)) + cell(shown(term.coefficient / term.error, 3)) +
           "</tr>\n";
  };
  html += row(result.constant);
  for (const ModelTerm& term : result.terms) html += row(term);
  return html + "</table>\n";
}

std::string statistics_section(const ValidationResult& result) {
  std::string html =
      "<h2>Statistics</h2>\n<div class=\"stats\">\n<table>\n<tr><th class=\"text\" colspan=\"2\">training set, " +
      std::to_string(result.training_count) + " compounds</th></tr>\n";
  const FitStatistics& fit = result.training;
  html += stat_row("r\xC2\xB2", fit.r2) + stat_row("r\xC2\xB2 adjusted", fit.r2_adjusted) +
          stat_row("s (standard error)", fit.s) + stat_row("F", fit.f) +
          stat_row("RMSE", fit.rmse) + stat_row("MAE", fit.mae) + stat_row("CCC", fit.ccc) +
          stat_row("Q\xC2\xB2 leave-one-out", result.q2_loo) +
          stat_row("Q\xC2\xB2 " + leave_many_out_label(result.leave_many_out) + " (mean of " +
                       std::to_string(result.leave_many_out.repeats_done) + " of " +
                       std::to_string(result.leave_many_out.repeats) +
                       (result.leave_many_out.repeats == 1 ? " repeat)" : " repeats)"),
                   result.leave_many_out.mean_q2);
  if (const std::string gap = leave_many_out_gap(result); !gap.empty())
    html += "<tr><td class=\"text note\" colspan=\"2\">" + xml_escape(with_q_squared(gap)) +
            "</td></tr>\n";
  html += "</table>\n";
  if (result.external) {
    const ExternalStatistics& ext = *result.external;
    html += "<table>\n<tr><th class=\"text\" colspan=\"2\">test set, " +
            std::to_string(result.test_count) + " compounds</th></tr>\n";
    html += stat_row("RMSEP", ext.rmsep) + stat_row("MAE", ext.mae) +
            stat_row("Q\xC2\xB2 F1", ext.q2_f1) + stat_row("Q\xC2\xB2 F2", ext.q2_f2) +
            stat_row("Q\xC2\xB2 F3", ext.q2_f3) + stat_row("CCC", ext.ccc) +
            stat_row("r\xC2\xB2 observed vs predicted", ext.r2) +
            stat_row("r\xC2\xB2m (mean)", ext.r2m_mean) +
            stat_row("\xCE\x94r\xC2\xB2m", ext.delta_r2m);
    html += "</table>\n";
  }
  html += "<table>\n<tr><th class=\"text\" colspan=\"2\">applicability domain</th></tr>\n";
  html += stat_row("warning leverage h* = 3(k+1)/m", result.warning_leverage);
  html += "<tr>" + cell("training outside (h > h*)", true) +
          cell(std::to_string(result.training_outside)) + "</tr>\n";
  html += "<tr>" + cell("training response outliers", true) +
          cell(std::to_string(result.training_outliers)) + "</tr>\n";
  if (result.external) {
    html += "<tr>" + cell("test outside (h > h*)", true) +
            cell(std::to_string(result.test_outside)) + "</tr>\n";
    html += "<tr>" + cell("test response outliers", true) +
            cell(std::to_string(result.test_outliers)) + "</tr>\n";
  }
  html += "</table>\n";
  if (result.randomisation) {
    const YRandomisation& y = *result.randomisation;
    const int models = static_cast<int>(y.models.size());
    const int undefined = undefined_q2_count(y);
    const std::string defined = " (" + std::to_string(models - undefined) + " runs)";
    html += "<table>\n<tr><th class=\"text\" colspan=\"2\">Y-randomisation, " +
            std::to_string(y.runs) + " runs</th></tr>\n";
    html += count_row("runs that ended with a model", models) +
            count_row("of them with an undefined Q\xC2\xB2", undefined);
    html += stat_row("mean randomised r\xC2\xB2 (" + std::to_string(models) + " runs)", y.mean_r2) +
            stat_row("max randomised r\xC2\xB2", y.max_r2) +
            stat_row("mean randomised Q\xC2\xB2" + defined, y.mean_q2) +
            stat_row("max randomised Q\xC2\xB2" + defined, y.max_q2) +
            stat_row("cR\xC2\xB2p", y.c_r2p);
    html += "</table>\n";
  }
  return html + "</div>\n";
}

// The flagged compounds a plot left unlabelled, named under it.
std::string unlabelled_list(const std::vector<std::string>& ids) {
  if (ids.empty()) return {};
  std::string html =
      "<p class=\"unlabelled\">Flagged but not labelled (" + std::to_string(ids.size()) + "): ";
  for (std::size_t i = 0; i < ids.size(); ++i) html += (i ? ", " : "") + xml_escape(ids[i]);
  return html + ".</p>";
}

std::string plots_section(const PagePlots& plots) {
  std::string html = "<h2>Plots</h2>\n<div class=\"figures\">\n";
  html +=
      "<figure>" + inline_svg(plots.observed_vs_predicted) +
      "<figcaption>Observed against predicted activity: training compounds as filled circles, test compounds as "
      "open triangles; the dashed line is observed = predicted. The most extreme flagged compounds are "
      "labelled.</figcaption>" +
      unlabelled_list(plots.observed_vs_predicted_unlabelled) + "</figure>\n";
  html +=
      "<figure>" + inline_svg(plots.williams) +
      "<figcaption>Williams plot: standardised residual against leverage; of the compounds beyond the warning "
      "leverage h* or outside \xC2\xB1"
      "3, the most extreme are labelled where their labels do not overlap.</figcaption>" +
      unlabelled_list(plots.williams_unlabelled) + "</figure>\n";
  if (!plots.y_randomisation.empty())
    html +=
        "<figure>" + inline_svg(plots.y_randomisation) +
        "<figcaption>r\xC2\xB2 against Q\xC2\xB2 of the models found on randomised activities (squares) and of "
        "the model (diamond, or a dashed line at its r\xC2\xB2 when its Q\xC2\xB2 is undefined); runs with an "
        "undefined Q\xC2\xB2 have no place on it and are counted in the legend.</figcaption></figure>\n";
  return html + "</div>\n";
}

// The response outliers and the compounds outside the domain, drawn large.
std::string gallery_section(const ValidationResult& result,
                            const std::vector<std::string>& smiles) {
  std::string html = "<h2 id=\"gallery\">Outliers and compounds outside the domain</h2>\n";
  std::string figures;
  for (std::size_t i = 0; i < result.compounds.size(); ++i) {
    const CompoundResult& compound = result.compounds[i];
    const std::string flags = compound_flags(compound);
    if (flags.empty()) continue;
    figures += "<figure>" + drawing(smiles[i], kLargeWidth, kLargeHeight) + "<figcaption>" +
               xml_escape(compound.id) + " (" + (compound.test ? "test" : "training") +
               "): " + xml_escape(flags) + "; observed " + shown(compound.observed) +
               ", predicted " + shown(compound.predicted) + ", leverage " +
               shown(compound.domain.leverage) + "</figcaption></figure>\n";
  }
  if (figures.empty())
    return html + "<p>No compound is a response outlier or outside the domain.</p>\n";
  return html + "<div class=\"gallery\">\n" + figures + "</div>\n";
}

std::string compound_section(const ValidationResult& result,
                             const std::vector<std::string>& smiles) {
  const bool structures = !smiles.empty();
  std::string html =
      std::string("<h2>Compounds</h2>\n<table>\n<tr><th class=\"text\">id</th>") +
      (structures ? "<th>structure</th>" : "") +
      "<th class=\"text\">set</th><th>observed</th>"
      "<th>predicted</th><th>residual</th><th>standardised residual</th><th>leverage</th><th class=\"text\">flags</th>"
      "</tr>\n";
  // Flagged compounds first, each part in the order of the sets.
  std::vector<std::size_t> order(result.compounds.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_partition(order.begin(), order.end(), [&result](std::size_t i) {
    return !compound_flags(result.compounds[i]).empty();
  });
  for (std::size_t i : order) {
    const CompoundResult& compound = result.compounds[i];
    const std::string flags = compound_flags(compound);
    html += flags.empty() ? "<tr>" : "<tr class=\"flagged\">";
    html += cell(compound.id, true);
    if (structures)
      html += "<td class=\"structure\">" + drawing(smiles[i], kSmallWidth, kSmallHeight) + "</td>";
    html += cell(compound.test ? "test" : "training", true) + cell(shown(compound.observed)) +
            cell(shown(compound.predicted)) + cell(shown(compound.residual)) +
            cell(shown(compound.domain.standardised_residual, 3)) +
            cell(shown(compound.domain.leverage, 4)) + cell(flags, true) + "</tr>\n";
  }
  return html + "</table>\n";
}

// What the reader must know before the figures: compounds without ids, test compounds that
// repeat training compounds.
std::string warnings(const ValidationResult& result) {
  std::string html;
  if (result.numbered_ids)
    html +=
        "<p class=\"warning\">No compound ids were given or found beside the training set: "
        "the compounds are called training-1, training-2, \xE2\x80\xA6" +
        std::string(result.external ? ", test-1, test-2, \xE2\x80\xA6" : "") + "</p>\n";
  if (!result.repeated.empty()) {
    html += "<p class=\"warning\">" + std::to_string(result.repeated.size()) + " test compound" +
            (result.repeated.size() == 1 ? " repeats a" : "s repeat") +
            " training compound (every shared descriptor and the activity):";
    for (std::size_t i = 0; i < result.repeated.size(); ++i)
      html += std::string(i == 0 ? " " : ", ") + xml_escape(result.repeated[i].test_id) + " = " +
              xml_escape(result.repeated[i].training_id);
    html += "</p>\n";
  }
  return html;
}

}  // namespace

const char* page_style() { return kStyle; }
std::string page_number(double value, int decimals, bool significant) {
  return shown(value, decimals, significant);
}
std::string page_cell(const std::string& text, bool is_text) { return cell(text, is_text); }
std::string page_svg(const std::string& document) { return inline_svg(document); }

std::string html_report(const ValidationResult& result, const ValidationContext& context,
                        const PagePlots& plots) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Validation of " +
      xml_escape(context.report_path) + "</title>\n<style>" + kStyle +
      "</style>\n</head>\n<body>\n";
  html += "<h1>Model validation</h1>\n<p class=\"sources\">report " +
          xml_escape(context.report_path) + "<br>training set " + xml_escape(context.train_path);
  if (!context.test_path.empty()) html += "<br>test set " + xml_escape(context.test_path);
  if (!context.ids_path.empty()) html += "<br>compound ids " + xml_escape(context.ids_path);
  html += "<br>split " +
          xml_escape(context.split.empty()
                         ? std::string("not recorded (no compound list of velkit import)")
                         : context.split);
  html += "<br>made " + xml_escape(context.generated) + " by velkit " + xml_escape(context.version);
  html += "</p>\n" + warnings(result);
  html += model_section(result, context) + statistics_section(result) + plots_section(plots) +
          compound_section(result, plots.smiles);
  if (!plots.smiles.empty()) html += gallery_section(result, plots.smiles);
  return html + "</body>\n</html>\n";
}

}  // namespace velkit
