// Point labels on crowded plots: at most a few, the most extreme first, never overlapping one
// another or the plot's other texts, the rest named under the plot. Checked on the layout's
// boxes, and on a thousand-compound validation as headless Chromium measures the drawn text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "page/scatter_plot.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velkit_test::read_whole_file;
using velkit_test::run_command;
using velkit_test::shell_quoted;
using velkit_test::write_whole_file;

// Normal deviates from a fixed linear congruential generator and Box-Muller: the same points on
// every machine.
class Deviates {
 public:
  explicit Deviates(std::uint64_t seed) : state_(seed) {}
  double uniform() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
  }
  double normal() {
    const double u = uniform(), v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::uint64_t state_;
};

// A thousand points in two dense clusters and a tight knot of eight far out, every one of the knot
// and forty of the clusters wanting a label.
velkit::ScatterPlot dense_plot() {
  velkit::ScatterPlot plot;
  plot.title = "dense";
  velkit::Series series;
  Deviates random(11);
  for (int i = 0; i < 992; ++i) {
    const double centre = i % 2 ? 1.0 : -1.0;
    series.x.push_back(centre + 0.2 * random.normal());
    series.y.push_back(centre + 0.2 * random.normal());
  }
  for (int i = 0; i < 8; ++i) {
    series.x.push_back(3.0 + 0.01 * random.normal());
    series.y.push_back(-2.0 + 0.01 * random.normal());
  }
  plot.series.push_back(series);
  for (std::size_t i = 992; i < 1000; ++i)
    plot.labels.push_back({0, i, "CHEMBL" + std::to_string(1519000 + i)});
  for (std::size_t i = 0; i < 40; ++i)
    plot.labels.push_back({0, i, "CHEMBL" + std::to_string(1519000 + i)});
  velkit::ReferenceLine line;
  line.value = 0.0;
  line.label = "+0";
  plot.lines.push_back(line);
  return plot;
}

void expect_apart_and_inside(const velkit::RenderedPlot& plot) {
  for (std::size_t i = 0; i < plot.label_boxes.size(); ++i) {
    const velkit::LabelBox& box = plot.label_boxes[i];
    EXPECT_GE(box.left, plot.frame.left) << plot.labelled[i];
    EXPECT_LE(box.right, plot.frame.right) << plot.labelled[i];
    EXPECT_GE(box.top, plot.frame.top) << plot.labelled[i];
    EXPECT_LE(box.bottom, plot.frame.bottom) << plot.labelled[i];
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(box.overlaps(plot.label_boxes[j]))
          << plot.labelled[i] << " over " << plot.labelled[j];
  }
}

TEST(PlotLabels, ADenseCloudGetsAFewLabelsThatDoNotOverlap) {
  const velkit::ScatterPlot plot = dense_plot();
  const velkit::RenderedPlot rendered = velkit::render_scatter_plot(plot);
  EXPECT_EQ(rendered.labelled.size(), plot.max_labels);
  EXPECT_EQ(rendered.labelled.size() + rendered.unlabelled.size(), plot.labels.size());
  expect_apart_and_inside(rendered);
  // Every label wanted is drawn or left out, each in the order wanted.
  std::size_t drawn = 0, left_out = 0;
  for (const velkit::PointLabel& wanted : plot.labels) {
    if (drawn < rendered.labelled.size() && rendered.labelled[drawn] == wanted.text)
      ++drawn;
    else if (left_out < rendered.unlabelled.size() && rendered.unlabelled[left_out] == wanted.text)
      ++left_out;
  }
  EXPECT_EQ(drawn, rendered.labelled.size());
  EXPECT_EQ(left_out, rendered.unlabelled.size());
  // The far knot comes first in the wish list, and its first labels find room.
  EXPECT_EQ(rendered.labelled[0], "CHEMBL1519992");
  EXPECT_EQ(velkit_test::occurrences(rendered.svg, "class=\"point-label\""), plot.max_labels);
  EXPECT_NE(rendered.svg.find(std::to_string(rendered.unlabelled.size()) +
                              " more flagged compounds are not labelled"),
            std::string::npos);
}

// `count` points spread over the plot, each wanting a label, the first at (x0, y0).
velkit::ScatterPlot spread_plot(std::size_t count, double x0, double y0) {
  velkit::ScatterPlot plot;
  velkit::Series series;
  series.x.push_back(x0);
  series.y.push_back(y0);
  for (std::size_t i = 1; i < count; ++i) {
    series.x.push_back(static_cast<double>(i % 5));
    series.y.push_back(static_cast<double>(i / 5) * 1.3 + 0.4 * static_cast<double>(i % 2));
  }
  plot.series.push_back(series);
  for (std::size_t i = 0; i < count; ++i)
    plot.labels.push_back({0, i, "compound " + std::to_string(i)});
  return plot;
}

TEST(PlotLabels, LayoutCases) {
  struct Case {
    const char* what;
    velkit::ScatterPlot plot;
    std::size_t labelled;
  };
  velkit::ScatterPlot knot = spread_plot(3, 2.0, 2.0);
  knot.series[0].x = {2.0, 2.0, 2.0};  // three points on one spot
  knot.series[0].y = {2.0, 2.0, 2.0};
  const Case cases[] = {
      {"five points apart are all labelled", spread_plot(5, 0.5, 0.5), 5},
      {"twenty points apart: the first eight", spread_plot(20, 0.5, 0.5), 8},
      {"a point in the frame's corner is labelled inside it", spread_plot(2, 4.0, 25.0), 2},
      {"three points on one spot: each label on another side", knot, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const velkit::RenderedPlot rendered = velkit::render_scatter_plot(c.plot);
    EXPECT_EQ(rendered.labelled.size(), c.labelled);
    EXPECT_EQ(rendered.unlabelled.size(), c.plot.labels.size() - c.labelled);
    for (std::size_t i = 0; i < rendered.labelled.size(); ++i)
      EXPECT_EQ(rendered.labelled[i], c.plot.labels[i].text);
    EXPECT_EQ(rendered.svg.find("not labelled") == std::string::npos, rendered.unlabelled.empty());
    expect_apart_and_inside(rendered);
  }
}

TEST(TextWidth, DejaVuSansAdvances) {
  // DejaVu Sans: digits 0.636 em, "C" 0.698, "M" 0.863, "i" 0.278.
  EXPECT_NEAR(velkit::text_width("1519207", 12), 7 * 0.636 * 12, 1e-9);
  EXPECT_NEAR(velkit::text_width("CMi", 10), (0.698 + 0.863 + 0.278) * 10, 1e-9);
  EXPECT_GT(velkit::text_width("\xCE\xB1-pinene", 12), velkit::text_width("a-pinene", 12));
}

// A velkor data set of a thousand compounds: three dense clusters of ordinary compounds, a tight
// knot of eight far out in descriptor space (two of them almost the same), a few scattered ones
// and a dozen activities off by one to two units. The ids are CHEMBL1519000 ... in row order.
void write_thousand_compounds(const fs::path& folder) {
  Deviates random(7);
  std::vector<std::vector<double>> x;
  const double centres[3][3] = {{0, 0, 0}, {1.5, 0.5, -0.5}, {-1, 1.2, 0.8}};
  for (const auto& centre : centres)
    for (int i = 0; i < 330; ++i)
      x.push_back({centre[0] + 0.25 * random.normal(), centre[1] + 0.25 * random.normal(),
                   centre[2] + 0.25 * random.normal()});
  for (int i = 0; i < 6; ++i)
    x.push_back(
        {4 + 0.05 * random.normal(), -2 + 0.05 * random.normal(), 2.5 + 0.05 * random.normal()});
  x.push_back({4.01, -2, 2.5});
  x.push_back({4.012, -2.001, 2.501});
  x.push_back({2.2 * random.normal(), 2.2 * random.normal(), 2.2 * random.normal()});
  x.push_back({2.2 * random.normal(), 2.2 * random.normal(), 2.2 * random.normal()});
  std::string data = "1000\n3f\n0.9\n2\n0\n0.8\n1\nX\tMolLogP\tTPSA\tMolWt\n";
  std::string activities = "Y\n", ids = "id\tset\trow\n";
  for (std::size_t i = 0; i < x.size(); ++i) {
    double y = 5 + 0.8 * x[i][0] - 0.5 * x[i][1] + 0.3 * x[i][2] + 0.3 * random.normal();
    if (i % 83 == 41) y += (i % 2 ? 1 : -1) * (1.0 + 0.6 * random.uniform());
    char line[128];
    std::snprintf(line, sizeof line, "%.4f\t%.4f\t%.4f\n", x[i][0], x[i][1], x[i][2]);
    data += line;
    std::snprintf(line, sizeof line, "%.4f\n", y);
    activities += line;
    ids += "CHEMBL" + std::to_string(1519000 + i) + "\ttraining\t" + std::to_string(i + 1) + "\n";
  }
  write_whole_file((folder / "dense.txt").string(), data + activities);
  write_whole_file((folder / "dense.compounds.tsv").string(), ids);
}

// The texts of an SVG's point labels.
std::vector<std::string> point_labels(const std::string& svg) {
  std::vector<std::string> labels;
  const std::string mark = "class=\"point-label\">";
  for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at)) {
    at += mark.size();
    labels.push_back(svg.substr(at, svg.find('<', at) - at));
  }
  return labels;
}

// A page holding the plot and a script that measures every text as the browser draws it and
// writes what it finds: point labels overlapping each other or any other text, and labels wider
// than velkit's estimate (with which the layout was made).
std::string measuring_page(const std::string& svg) {
  std::string widths;
  for (const std::string& label : point_labels(svg))
    widths += (widths.empty() ? "" : ",") + std::to_string(velkit::text_width(label, 12));
  return "<!DOCTYPE html><html><body>" + svg.substr(svg.find("<svg")) +
         "<pre id=\"result\"></pre><script>\n"
         "const estimated = [" +
         widths +
         "];\n"
         "const all = [...document.querySelectorAll('text')];\n"
         "const labels = all.filter(t => t.classList.contains('point-label'));\n"
         "const box = t => t.getBBox();\n"
         "const meet = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width &&\n"
         "                       a.y < b.y + b.height && b.y < a.y + a.height;\n"
         "let overlaps = 0, wider = 0;\n"
         "labels.forEach((t, i) => {\n"
         "  if (box(t).width > estimated[i] + 0.5) ++wider;\n"
         "  all.forEach(u => { if (u !== t && (!labels.includes(u) || labels.indexOf(u) < i) &&\n"
         "                         meet(box(t), box(u))) ++overlaps; });\n"
         "});\n"
         "document.getElementById('result').textContent =\n"
         "  'labels=' + labels.length + ' overlaps=' + overlaps + ' wider=' + wider;\n"
         "</script></body></html>\n";
}

class ThousandCompounds : public velkit_test::FolderTest {};

TEST_F(ThousandCompounds, PlotsLabelAFewAndTheBrowserDrawsThemApart) {
  write_thousand_compounds(dir_);
  const velkit_test::ProgramResult velkor =
      run_command(std::string(VELKOR_BIN) + " -f " + shell_quoted((dir_ / "dense.txt").string()) +
                  " " + shell_quoted((dir_ / "dense.vkr").string()));
  ASSERT_EQ(velkor.status, 0) << velkor.output;
  const fs::path out = dir_ / "out";
  const velkit_test::ProgramResult validate = run_command(
      std::string(VELKIT_BIN) + " validate " + shell_quoted((dir_ / "dense.vkr").string()) +
      " --train " + shell_quoted((dir_ / "dense.txt").string()) + " --repeats 2 --out " +
      shell_quoted(out.string()));
  ASSERT_EQ(validate.status, 0) << validate.output;

  // Every flagged compound is labelled in a plot or named in the list under it.
  std::set<std::string> flagged;
  std::istringstream rows(read_whole_file((out / "compounds.tsv").string()));
  std::string row;
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    const std::vector<std::string> fields = velkit_test::fields_of(row, '\t');
    if (fields.size() >= 8 && !fields[7].empty()) flagged.insert(fields[0]);
  }
  ASSERT_GT(flagged.size(), 15u);
  const std::string page = read_whole_file((out / "report.html").string());
  for (const char* svg : {"williams.svg", "observed_vs_predicted.svg"}) {
    SCOPED_TRACE(svg);
    const std::vector<std::string> labels = point_labels(read_whole_file((out / svg).string()));
    EXPECT_GE(labels.size(), 4u);
    EXPECT_LE(labels.size(), 8u);
    for (const std::string& label : labels) EXPECT_TRUE(flagged.count(label)) << label;
  }
  const std::size_t list = page.find("Flagged but not labelled (");
  ASSERT_NE(list, std::string::npos);
  const std::vector<std::string> williams =
      point_labels(read_whole_file((out / "williams.svg").string()));
  const std::string williams_list = page.substr(page.find("Flagged but not labelled (", list + 1));
  for (const std::string& id : flagged) {
    const bool labelled = std::find(williams.begin(), williams.end(), id) != williams.end();
    const bool listed =
        williams_list.substr(0, williams_list.find("</p>")).find(id) != std::string::npos;
    EXPECT_NE(labelled, listed) << id;
  }

  if (run_command("command -v chromium").status != 0) GTEST_SKIP() << "chromium is not installed";
  for (const char* svg : {"williams.svg", "observed_vs_predicted.svg"}) {
    SCOPED_TRACE(svg);
    const fs::path harness = dir_ / (std::string(svg) + ".html");
    write_whole_file(harness.string(), measuring_page(read_whole_file((out / svg).string())));
    const velkit_test::ProgramResult dom =
        run_command(velkit_test::chromium_command(dir_ / (std::string("profile-") + svg)) +
                    " --dump-dom " + shell_quoted("file://" + harness.string()));
    ASSERT_EQ(dom.status, 0) << dom.output;
    const std::size_t result = dom.output.find("labels=");
    ASSERT_NE(result, std::string::npos) << dom.output;
    const std::string measured = dom.output.substr(result, dom.output.find('<', result) - result);
    EXPECT_EQ(measured.substr(measured.find(' ')), " overlaps=0 wider=0") << measured;
  }
  const fs::path png = dir_ / "page.png";
  const velkit_test::ProgramResult shot =
      run_command(velkit_test::chromium_command(dir_ / "profile-shot") +
                  " --screenshot=" + shell_quoted(png.string()) + " --window-size=1200,2400 " +
                  shell_quoted("file://" + (out / "report.html").string()));
  EXPECT_EQ(shot.status, 0) << shot.output;
  ASSERT_TRUE(fs::exists(png));
  EXPECT_GT(fs::file_size(png), 10000u);
}

}  // namespace
