// velkit model and velkit predict end to end: the model file, predictions, intervals, leverages
// and the domain checks against an independent numpy reference, unusable input, and the page.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "import/table_reader.h"
#include "predict/student_t.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using velkit_test::fields_of;
using velkit_test::ProgramResult;

const fs::path kFixtures = fs::path(VELKIT_FIXTURES) / "predict";
const fs::path kReference = fs::path(VELKIT_FIXTURES) / ".." / "predict_reference.py";
// The shared data may be absent on a machine; the test that reads it skips itself then.
const fs::path kShared = fs::path(QSAR_SHARED_DATA) / "qsar";

ProgramResult run(const std::string& command) { return velkit_test::run_command(command); }
std::string q(const fs::path& path) { return velkit_test::shell_quoted(path.string()); }
std::string read_text(const fs::path& path) { return velkit_test::read_whole_file(path.string()); }

// The lines of a TSV file as maps from its header's names to the fields.
std::vector<std::map<std::string, std::string>> read_tsv(const fs::path& path) {
  std::istringstream text(read_text(path));
  std::string line;
  std::getline(text, line);
  const std::vector<std::string> header = fields_of(line, '\t');
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(text, line)) {
    // A short line is padded with empty fields and a long one cut to the header's length, so the
    // loop below can index by header column, and at() finds every column name in each row.
    std::vector<std::string> fields = fields_of(line, '\t');
    fields.resize(header.size());
    std::map<std::string, std::string> row;
    for (std::size_t j = 0; j < header.size(); ++j) row[header[j]] = fields[j];
    rows.push_back(row);
  }
  return rows;
}

bool python_has_scipy() {
  // The same interpreter path as the runs of the reference script, so that the modules found here
  // are the ones the script will see. A missing interpreter also gives a non-zero status.
  return run("/usr/bin/python3 -c 'import numpy, scipy.stats'").status == 0;
}

double relative_error(double a, double b) {
  // Relative for large values and absolute below 1, which avoids dividing by something near zero:
  // 200 against 202 gives 2/202, about 0.0099, while 0.001 against 0.002 gives 0.001.
  return std::fabs(a - b) / std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// Runs the real programs in the test's own folder dir_. The usual chain is a training set,
// velkor's report of it, the model file made from both, then velkit predict on a table.
class PredictRun : public velkit_test::FolderTest {
 protected:
  // velkor's report of `train` and the model file velkit model writes from it.
  fs::path model_of(const fs::path& train) {
    // Named after the training file, so ring_train.txt gives ring_train.vkr in the test's folder,
    // and nothing is written beside the fixtures.
    const fs::path report = dir_ / (train.stem().string() + ".vkr");
    const ProgramResult velkor = run(std::string(VELKOR_BIN) + " -f " + q(train) + " " + q(report));
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a path cannot do. After a failure here the test goes on, and its later steps are
    // likely to fail too.
    EXPECT_EQ(velkor.status, 0) << velkor.output;
    // One fixed name, so a second call within the same test overwrites the first model.
    const fs::path model = dir_ / "model.json";
    const ProgramResult made =
        velkit("model " + q(report) + " --train " + q(train) + " -o " + q(model));
    EXPECT_EQ(made.status, 0) << made.output;
    return model;
  }
  // The arguments go to the shell as they are; callers quote each path with q().
  ProgramResult velkit(const std::string& arguments) {
    return run(std::string(VELKIT_BIN) + " " + arguments);
  }
};

TEST(StudentT, QuantilesAgreeWithClosedFormsAndTables) {
  // df 1: tan(pi (q - 1/2)); df 2: (2q - 1) sqrt(2 / (1 - (2q - 1)^2)).
  EXPECT_NEAR(velkit::student_t_quantile(0.975, 1), std::tan(M_PI * 0.475), 1e-11);
  // a is 0.95, so the value is 0.95 * sqrt(2 / 0.0975), about 4.303.
  const double a = 2 * 0.975 - 1;
  EXPECT_NEAR(velkit::student_t_quantile(0.975, 2), a * std::sqrt(2 / (1 - a * a)), 1e-13);
  // df 4: 2 sqrt(q - 1), q = cos(arccos(sqrt(a)) / 3) / sqrt(a), a = 4 p (1 - p).
  const double alpha = 4 * 0.975 * 0.025;
  // With alpha = 0.0975, q4 is about 2.927, and the quantile 2 * sqrt(1.927) about 2.776.
  const double q4 = std::cos(std::acos(std::sqrt(alpha)) / 3) / std::sqrt(alpha);
  EXPECT_NEAR(velkit::student_t_quantile(0.975, 4), 2 * std::sqrt(q4 - 1), 1e-14);
  // scipy's t.ppf refined by one Newton step on its t.sf: its own ppf is good to 1e-11 only.
  EXPECT_NEAR(velkit::student_t_quantile(0.975, 10), 2.228138851986274, 1e-14);
}

// Parses one content twice, whole by parse_table and piecewise by the reader, and wants the same
// rows. What varies is where the block boundary falls within a row.
TEST(TableRowReader, StreamGivesTheRowsOfTheWholeTableAcrossReadBlocks) {
  // CR LF line ends, one of them split across the reader's 1 MB blocks, and a quoted line end.
  std::string content = "\xEF\xBB\xBFname;x;y\r\n\"a\r\nb\";1,5;2\r\n";
  // Grows the content past 1 MB, so the reader needs a second block. Rows near the boundary look
  // like c60000;60000;3 and take 16 bytes with their CR LF.
  for (int i = 0; content.size() < (1u << 20) + 4000; ++i)
    content +=
        "c" + std::to_string(i) + ";" + std::to_string(i) + ";" + std::to_string(i % 7) + "\r\n";
  velkit::Table whole;
  std::string error;
  ASSERT_TRUE(velkit::parse_table(content, 0, "t", whole, error)) << error;
  for (std::size_t shift = 0; shift < 40; ++shift) {
    SCOPED_TRACE(shift);
    // The spaces go in after the three bytes of the byte order mark, which must stay first. They
    // widen only the first header name and push everything behind it on by shift bytes. Forty
    // shifts are more than two 16-byte rows, so at some of them the boundary falls between a CR
    // and its LF.
    const std::string shifted = content.substr(0, 3) + std::string(shift, ' ') + content.substr(3);
    std::istringstream in(shifted);
    velkit::TableRowReader reader(in, 0, "t");
    ASSERT_TRUE(reader.read_header()) << reader.error();
    std::size_t rows = 0;
    while (reader.next_row()) {
      ASSERT_EQ(reader.field_count(), 3u);
      if (rows > 0) {
        EXPECT_EQ(reader.field(2), whole.cell(rows, 2));
      }
      // The quoted field of the first row holds a line end, so line numbers run ahead of row
      // numbers from there on; both parsers have to count it alike.
      EXPECT_EQ(reader.line(), whole.row_lines[rows]);
      ++rows;
    }
    // next_row() returning false ends the loop whatever the cause, so the empty error and the full
    // row count together show that the reader stopped at the end of the data and not before.
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(rows, whole.row_count());
  }
}

TEST_F(PredictRun, AgreesWithNumpyOnASplitOfASharedSetWithTheTestActivitiesHidden) {
  const fs::path data = kShared / "fish_toxicity" / "fish_toxicity.txt";
  if (!fs::exists(data)) GTEST_SKIP() << "no shared data at " << data;
  if (!python_has_scipy()) GTEST_SKIP() << "no /usr/bin/python3 with numpy and scipy";
  // The shared set as a calculator's table, imported with a random split.
  const velkit_test::SharedTable table =
      velkit_test::shared_set_as_csv(read_text(data).substr(read_text(data).find("X")));
  velkit_test::write_whole_file((dir_ / "fish.csv").string(), table.csv);
  const fs::path train = dir_ / "train.txt";
  // The fixed seed keeps the split the same from run to run. Import writes the training part to
  // train.txt and the held-out compounds beside it as train.test.txt, which the next steps use.
  const ProgramResult imported =
      velkit("import " + q(dir_ / "fish.csv") + " -o " + q(train) +
             " --activity activity --test-fraction 0.25 --split random --seed 3 --strategy f "
             "--size 3");
  ASSERT_EQ(imported.status, 0) << imported.output;
  const fs::path model = model_of(train);
  const fs::path hidden = dir_ / "new.csv";
  // The reference script turns the held-out file into new.csv, and both velkit predict and the
  // reference's own predict step read that one table.
  ASSERT_EQ(run("/usr/bin/python3 " + q(kReference) + " hide " + q(dir_ / "train.test.txt") + " " +
                q(hidden))
                .status,
            0);
  const fs::path out = dir_ / "pred.tsv";
  const ProgramResult predicted = velkit("predict " + q(model) + " " + q(hidden) + " -o " + q(out));
  ASSERT_EQ(predicted.status, 0) << predicted.output;

  // The reference does not select descriptors itself. It gets the names from the model file,
  // joined by commas in the model's order, and computes its figures from the training set for just
  // those.
  const json file = json::parse(read_text(model));
  std::string names;
  for (const json& d : file["descriptors"])
    names += (names.empty() ? "" : ",") + d["name"].get<std::string>();
  std::string reference_text;
  ASSERT_EQ(
      velkit_test::run_for_output("/usr/bin/python3 " + q(kReference) + " predict " + q(train) +
                                      " " + velkit_test::shell_quoted(names) + " " + q(hidden),
                                  reference_text),
      0);
  const json reference = json::parse(reference_text);
  // These come from the model file, before any single compound is looked at: if one is off, the
  // intervals or domain checks further down are off for that reason and not through the prediction
  // step.
  EXPECT_LT(relative_error(file["t_975"], reference["t"]), 1e-13);
  EXPECT_LT(relative_error(file["s"], reference["s"]), 1e-10);
  EXPECT_LT(relative_error(file["distance"]["threshold"], reference["threshold"]), 1e-10);
  EXPECT_DOUBLE_EQ(file["leverage"]["warning_leverage"].get<double>(),
                   reference["warning_leverage"].get<double>());

  const auto rows = read_tsv(out);
  // Rows are paired with the reference by position, so the counts must match first; the id check
  // in the loop then catches a changed order.
  ASSERT_EQ(rows.size(), reference["compounds"].size());
  ASSERT_GT(rows.size(), 200u);
  std::size_t outside = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& expected = reference["compounds"][i];
    const auto& row = rows[i];
    SCOPED_TRACE(row.at("id"));
    EXPECT_EQ(row.at("id"), expected["id"]);
    for (const char* field : {"predicted", "lower", "upper", "leverage", "distance"}) {
      // The reference says lower and upper where the TSV's columns are lower_95 and upper_95; the
      // other three names are the same in both.
      const std::string column = std::string(field) == "lower"   ? "lower_95"
                                 : std::string(field) == "upper" ? "upper_95"
                                                                 : field;
      EXPECT_LT(relative_error(std::stod(row.at(column)), expected[field]), 1e-9) << field;
    }
    // The reasons are one text, searched for words. This relies on no descriptor of the model
    // having "leverage" or "distance" in its name.
    const std::string& reasons = row.at("reasons");
    EXPECT_EQ(reasons.find("leverage") != std::string::npos, expected["beyond_leverage"]);
    EXPECT_EQ(reasons.find("distance") != std::string::npos, expected["beyond_distance"]);
    for (const json& name : expected["outside_range"])
      EXPECT_NE(reasons.find(name.get<std::string>() + " "), std::string::npos) << reasons;
    // One failed check is enough to put a compound outside; being inside takes all three.
    const bool inside = !expected["beyond_leverage"] && !expected["beyond_distance"] &&
                        expected["outside_range"].empty();
    EXPECT_EQ(row.at("domain"), inside ? "inside" : "outside");
    outside += !inside;
  }
  EXPECT_GT(outside, 0u);  // the split leaves some test compounds outside, so the checks are seen
}

TEST_F(PredictRun, ValidateWritesTheModelFileAndPredictGivesItsTestFiguresExactly) {
  const fs::path train = dir_ / "train.txt";
  fs::copy_file(fs::path(VELKIT_FIXTURES) / "validate" / "train.txt", train);
  // The same file goes to validate and to predict, so both have to match its columns to the model
  // by name.
  const fs::path test = fs::path(VELKIT_FIXTURES) / "validate" / "test_reordered.txt";
  const fs::path report = dir_ / "train.vkr";
  ASSERT_EQ(run(std::string(VELKOR_BIN) + " -f " + q(train) + " " + q(report)).status, 0);
  const ProgramResult validated = velkit("validate " + q(report) + " --train " + q(train) +
                                         " --test " + q(test) + " --out " + q(dir_ / "v"));
  ASSERT_EQ(validated.status, 0) << validated.output;
  // The option --activity names the column of measured values, from which predict works out the
  // external figures compared below.
  const ProgramResult predicted =
      velkit("predict " + q(dir_ / "v" / "model.json") + " " + q(test) + " --activity y -o " +
             q(dir_ / "p.tsv") + " --json " + q(dir_ / "p.json"));
  ASSERT_EQ(predicted.status, 0) << predicted.output;
  const json summary = json::parse(read_text(dir_ / "v" / "summary.json"));
  const json mine = json::parse(read_text(dir_ / "p.json"));
  // Compared without a tolerance: the figures agree only if the model file keeps every double in
  // full and both commands compute alike from it.
  for (const char* figure :
       {"rmsep", "q2_f1", "q2_f2", "q2_f3", "ccc", "r2", "r2m_mean", "delta_r2m"})
    EXPECT_EQ(mine["external"][figure], summary["test"][figure]) << figure;
  // The same digits as validate's compounds.tsv for the test compounds.
  std::vector<std::string> validated_predictions;
  // compounds.tsv lists the training compounds as well, so only the rows of the test set are kept.
  // The vectors are compared as text and in order, which also pins the order of the compounds.
  for (const auto& row : read_tsv(dir_ / "v" / "compounds.tsv"))
    if (row.at("set") == "test") {
      validated_predictions.push_back(row.at("predicted") + " " + row.at("leverage"));
    }
  std::vector<std::string> predictions;
  for (const auto& row : read_tsv(dir_ / "p.tsv"))
    predictions.push_back(row.at("predicted") + " " + row.at("leverage"));
  EXPECT_EQ(predictions, validated_predictions);
}

TEST_F(PredictRun, EachDomainCheckFlagsItsOwnCompoundAndBadCellsAreListedWithTheirLines) {
  // The training points form a hollow square, so each domain check can be set off by a compound of
  // its own: the empty middle for distance, a far corner for leverage, a value just below the
  // minimum for range.
  const fs::path model = model_of(kFixtures / "ring_train.txt");
  const fs::path out = dir_ / "pred.tsv";
  const ProgramResult predicted =
      velkit("predict " + q(model) + " " + q(kFixtures / "ring_new.csv") + " -o " + q(out) +
             " --html " + q(dir_ / "page") + " --json " + q(dir_ / "p.json"));
  ASSERT_EQ(predicted.status, 0) << predicted.output;
  std::map<std::string, std::map<std::string, std::string>> by_id;
  for (const auto& row : read_tsv(out)) by_id[row.at("id")] = row;
  // Rows are keyed by id, so a repeated id would make the map smaller; eight entries mean eight
  // different compounds, the three that cannot be predicted among them.
  ASSERT_EQ(by_id.size(), 8u);
  // Training compounds on the border of a 7 x 7 square, A and B in 0 ... 6: h* = 9/24.
  EXPECT_EQ(by_id["near edge"].at("domain"), "inside");
  EXPECT_EQ(by_id["below B's range"].at("reasons"), "B -0.5 below the training minimum 0 by 0.5");
  // The centre (3, 3) has the lowest leverage possible, 1/24, and lies within both ranges, but its
  // nearest training compound is 3 away. Only the distance check can catch it: the text starts
  // with that reason, and the absence of a semicolon shows that no other follows.
  EXPECT_EQ(by_id["centre of the ring"].at("reasons").rfind("distance ", 0), 0u)
      << by_id["centre of the ring"].at("reasons");
  EXPECT_EQ(by_id["centre of the ring"].at("reasons").find(';'), std::string::npos);
  // h = 1/24 + 2 * 36/146 for (9, 9) against the square's centre (3, 3).
  EXPECT_NEAR(std::stod(by_id["beyond h*"].at("leverage")), 1.0 / 24 + 72.0 / 146, 1e-12);
  // Only the start is compared, since 9 is also beyond the ranges' upper end of 6 and further
  // reasons may follow.
  EXPECT_EQ(by_id["beyond h*"].at("reasons").rfind("leverage 0.535 > h* 0.375", 0), 0u);
  EXPECT_EQ(by_id["<b>bold</b> & co"].at("domain"), "inside");
  EXPECT_EQ(by_id["empty cell"].at("reasons"), "B is empty");
  EXPECT_EQ(by_id["text cell"].at("reasons"), "A is not a number ('oops')");
  EXPECT_EQ(by_id["infinite cell"].at("reasons"), "B is infinite ('inf')");
  EXPECT_EQ(by_id["infinite cell"].at("line"), "9");
  EXPECT_NE(predicted.output.find("text cell                line 8: A is not a number ('oops')"),
            std::string::npos)
      << predicted.output;
  const json summary = json::parse(read_text(dir_ / "p.json"));
  EXPECT_EQ(summary["compounds"]["predicted"], 5);
  EXPECT_EQ(summary["compounds"]["not_predicted"], 3);
  // Index 1 is the text cell, the same compound and line as in the console output above.
  EXPECT_EQ(summary["not_predicted"][1]["line"], 8);

  // The page: the ids escaped, outside-domain compounds first, nothing loaded, and it renders.
  const std::string page = read_text(dir_ / "page" / "predictions.html");
  EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt; &amp; co"), std::string::npos);
  EXPECT_EQ(page.find("<b>bold"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The compound outside the domain has to come before the one inside. Were its cell missing, find
  // would give npos, the largest value, and the comparison would fail.
  EXPECT_LT(page.find("<td class=\"text\">centre of the ring</td>"),
            page.find("<td class=\"text\">near edge</td>"));
  for (const char* svg : {"insubria.svg", "predictions.svg"}) {
    // The parser exits with an error on malformed XML, which an unescaped "<b>" or "&" from a
    // compound's id could cause.
    const ProgramResult parsed = run(
        "/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' " +
        q(dir_ / "page" / svg));
    EXPECT_EQ(parsed.status, 0) << svg << parsed.output;
  }
  // The skip comes this late so that all checks above run without a browser too; a failure among
  // them still counts as a failure.
  if (run("command -v chromium").status != 0) GTEST_SKIP() << "chromium is not installed";
  const fs::path png = dir_ / "page.png";
  const ProgramResult chromium = run(velkit_test::chromium_command(dir_ / "profile") +
                                     " --screenshot=" + q(png) + " --window-size=1200,1800 " +
                                     q("file://" + (dir_ / "page" / "predictions.html").string()));
  EXPECT_EQ(chromium.status, 0) << chromium.output;
  ASSERT_TRUE(fs::exists(png));
  // A rough sign that something was drawn; the picture itself is not compared.
  EXPECT_GT(fs::file_size(png), 10000u);
}

TEST_F(PredictRun, DescriptorsAreFoundByTheNamesImportMakesOfTheTablesHeaders) {
  json file = json::parse(read_text(model_of(kFixtures / "ring_train.txt")));
  // Both names are set to A_value, while the table below says "A value". Neither matches the
  // header as written, so the column is found only if predict applies import's renaming to it.
  file["descriptors"][0]["name"] = file["descriptors"][0]["source_name"] = "A_value";
  velkit_test::write_whole_file((dir_ / "renamed.json").string(), file.dump());
  velkit_test::write_whole_file((dir_ / "new.csv").string(),
                                "B;\"A value\";name\n3;0,5;near edge\n");
  const ProgramResult result = velkit("predict " + q(dir_ / "renamed.json") + " " +
                                      q(dir_ / "new.csv") + " --id name -o " + q(dir_ / "p.tsv"));
  ASSERT_EQ(result.status, 0) << result.output;
  const auto rows = read_tsv(dir_ / "p.tsv");
  ASSERT_EQ(rows.size(), 1u);
  // The semicolon table's decimal comma: A = 0.5, as in ring_new.csv's first compound.
  EXPECT_EQ(rows[0].at("id"), "near edge");
  EXPECT_EQ(rows[0].at("domain"), "inside");
}

// Two rounds: first tables and options that cannot be used, with a good model file, then damaged
// model files with a good table.
TEST_F(PredictRun, UnusableTablesAndModelFilesAreRefusedAndLeaveNoOutput) {
  const fs::path model = model_of(kFixtures / "ring_train.txt");
  const fs::path out = dir_ / "pred.tsv";
  struct Case {
    std::string name;
    std::string table;    // written as new.csv; empty: the fixture
    std::string options;  // after MODEL TABLE -o OUT
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"both descriptors missing", "name,C,D\nx,1,2\n", "", 1,
       "the table lacks the model's descriptors A, B"},
      {"no compound predicted", "name,A,B\nx,1,\ny,NaN,2\n", "", 1,
       "no compound could be predicted"},
      {"a row too short", "name,A,B\nx,1,2\ny,1\n", "", 1,
       "line 3: 2 fields, but the header has 3"},
      {"an unknown id column", "", "--id nothere", 1, "--id nothere: no such column"},
      {"an unknown option", "", "--nonsense", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty table text stands for the fixture, which is usable by itself, so in those cases the
    // options alone cause the refusal.
    const fs::path table = c.table.empty() ? kFixtures / "ring_new.csv" : dir_ / "new.csv";
    if (!c.table.empty()) velkit_test::write_whole_file(table.string(), c.table);
    const ProgramResult result =
        velkit("predict " + q(model) + " " + q(table) + " -o " + q(out) + " " + c.options);
    EXPECT_EQ(result.status, c.status) << result.output;
    // For the unknown option the message is empty and found in any output; that case rests on its
    // status, 2 instead of the 1 given for unusable data.
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    // Here the table can be read and only its compounds fail, so an output file is not ruled out.
    if (c.name != "no compound predicted") {
      EXPECT_FALSE(fs::exists(out));
    }
    // Clears what such a case may have left, so that the next one starts without an output file.
    // Removing a file that is not there is no error.
    fs::remove(out);
  }

  json file = json::parse(read_text(model));
  // Writes a changed model over changed.json and expects predict to stop with the message. Each
  // caller below starts from a fresh copy of the good model and makes one change, so the message
  // can only be about that change.
  const auto refused = [&](const json& changed, const std::string& message) {
    velkit_test::write_whole_file((dir_ / "changed.json").string(), changed.dump());
    const ProgramResult result = velkit("predict " + q(dir_ / "changed.json") + " " +
                                        q(kFixtures / "ring_new.csv") + " -o " + q(out));
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
  };
  json other_version = file;
  other_version["format_version"] = 2;
  refused(other_version, "a model file of format version 2; this velkit reads version 1");
  json no_threshold = file;
  no_threshold["distance"].erase("threshold");
  refused(no_threshold, "the field 'distance.threshold' is missing");
  json no_source_name = file;
  no_source_name["descriptors"][1].erase("source_name");
  refused(no_source_name, "the field 'descriptors[1].source_name' is missing");
  json short_matrix = file;
  // Two descriptors and the intercept need a 3 x 3 matrix; dropping the first row leaves two.
  short_matrix["leverage"]["xtx_inverse"].erase(0);
  refused(short_matrix, "the field 'leverage.xtx_inverse' is not a list of 3 rows");
  EXPECT_FALSE(fs::exists(out));
}

// A calculator table whose headers velkor cannot read as they are: import renames them and
// records the table's names beside the data set, validate's model file holds both names, and
// predict finds the columns by the table's names, also where they stand elsewhere.
TEST_F(PredictRun, ModelFileKeepsTheTablesNamesOfRenamedDescriptorsAndPredictFindsThem) {
  const std::string long_name(120, 'L');
  // Each row: the blank header's value, "a b"'s and the long name's.
  const std::vector<std::vector<double>> rows = {
      {1, 0.3, 2}, {2, 1.1, 1}, {3, 0.7, 3}, {4, 2.0, 2},  {5, 1.6, 4},  {6, 0.2, 1},
      {7, 2.4, 5}, {8, 0.9, 2}, {9, 1.8, 3}, {10, 0.5, 4}, {11, 2.2, 1}, {12, 1.3, 5}};
  // Columns: name, y, (blank), "a b", the long name; y = 2 * blank + 0.5 * long, nearly.
  std::string original = "name,y,,a b," + long_name + "\n";
  // The trailing comma makes the empty last header. In the first table the blank column is the
  // third, so import calls it column_3; here the third is "a b". Looking for it by that made-up
  // name or position would take the wrong values, and only the recorded empty name leads to column
  // 5.
  std::string moved = long_name + ",name,a b,y,\n";  // the blank header now in column 5
  for (const std::vector<double>& r : rows) {
    const std::string id = "c" + std::to_string(static_cast<int>(r[0]));
    // Both tables get these same strings, so rounding to six decimals cannot make their
    // predictions differ. The last term of y is -0.01, 0 or 0.01 by the row's number modulo 3: row
    // 2 gives 4 + 0.5 + 0.01 = 4.51. It keeps the fit from being exact, yet is too small to hide
    // the two descriptors that y is made of.
    const std::string blank = std::to_string(r[0]), ab = std::to_string(r[1]),
                      longv = std::to_string(r[2]),
                      y = std::to_string(2 * r[0] + 0.5 * r[2] +
                                         0.01 * (static_cast<int>(r[0]) % 3 - 1));
    original += id + "," + y + "," + blank + "," + ab + "," + longv + "\n";
    moved += longv + "," + id + "," + ab + "," + y + "," + blank + "\n";
  }
  velkit_test::write_whole_file((dir_ / "t.csv").string(), original);
  velkit_test::write_whole_file((dir_ / "moved.csv").string(), moved);
  const ProgramResult imported = velkit("import " + q(dir_ / "t.csv") + " -o " + q(dir_ / "t.txt") +
                                        " --activity y --strategy f --size 2 --max 0.99");
  ASSERT_EQ(imported.status, 0) << imported.output;
  ASSERT_EQ(
      run(std::string(VELKOR_BIN) + " -f " + q(dir_ / "t.txt") + " " + q(dir_ / "t.vkr")).status,
      0);
  const ProgramResult validated =
      velkit("validate " + q(dir_ / "t.vkr") + " --train " + q(dir_ / "t.txt") +
             " --repeats 2 --y-randomise 2 --out " + q(dir_ / "v"));
  ASSERT_EQ(validated.status, 0) << validated.output;

  const json model = json::parse(read_text(dir_ / "v" / "model.json"));
  std::map<std::string, std::string> names;
  for (const json& d : model["descriptors"])
    names[d["name"].get<std::string>()] = d["source_name"].get<std::string>();
  // Comparing the whole map also shows that "a b" was not selected. The blank header is named by
  // its position and the 120-character one cut to 99, while source_name keeps each as the table
  // had it.
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"column_3", ""},
                                                       {long_name.substr(0, 99), long_name}}));

  std::vector<std::string> predictions[2];
  for (int t = 0; t < 2; ++t) {
    const fs::path table = dir_ / (t == 0 ? "t.csv" : "moved.csv");
    const fs::path out = dir_ / ("p" + std::to_string(t) + ".tsv");
    const ProgramResult predicted = velkit("predict " + q(dir_ / "v" / "model.json") + " " +
                                           q(table) + " --id name -o " + q(out));
    ASSERT_EQ(predicted.status, 0) << predicted.output;
    for (const auto& row : read_tsv(out)) predictions[t].push_back(row.at("predicted"));
  }
  // The count is checked by itself, as two empty lists would be equal too.
  EXPECT_EQ(predictions[0].size(), rows.size());
  EXPECT_EQ(predictions[1], predictions[0]);
  // And they are the training set's fitted values that validate gave.
  std::vector<std::string> fitted;
  // No filter on the set is needed here, since validate was given no test file. The comparison is
  // of text, so the digits must match as well as the order.
  for (const auto& row : read_tsv(dir_ / "v" / "compounds.tsv"))
    fitted.push_back(row.at("predicted"));
  EXPECT_EQ(predictions[0], fitted);
}

}  // namespace
