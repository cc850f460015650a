// velkit validate end to end: velkor writes the report, velkit validates it, and the figures are
// compared with values computed independently (numpy, closed forms, the shared reference reports).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixtures belong to these tests, while the shared data may be absent. Each test that reads
// kShared therefore checks for its data file first and skips when it isn't there.
const fs::path kFixtures = fs::path(VELKIT_FIXTURES) / "validate";
const fs::path kShared = fs::path(QSAR_SHARED_DATA) / "qsar";

using velkit_test::fields_of;
using velkit_test::ProgramResult;

ProgramResult run(const std::string& command) { return velkit_test::run_command(command); }

std::string in_quotes(const fs::path& path) { return velkit_test::shell_quoted(path.string()); }

std::string read_text(const fs::path& path) { return velkit_test::read_whole_file(path.string()); }

// json::parse throws on malformed text, so a broken or empty summary fails the calling test
// instead of comparing as a null value.
json read_json(const fs::path& path) { return json::parse(read_text(path)); }

// A fresh folder per test (dir_), removed afterwards.
class ValidateRun : public velkit_test::FolderTest {
 protected:
  // velkor's batch report of a data set copied into the folder (the report lands beside it).
  fs::path velkor_report(const fs::path& data_set, const std::string& answers = "") {
    const fs::path copy = dir_ / data_set.filename();
    // A data set that a test wrote straight into dir_ is already in place. Copying a file onto
    // itself is an error in std::filesystem, so the copy is made only when the paths differ.
    if (data_set != copy) fs::copy_file(data_set, copy, fs::copy_options::overwrite_existing);
    // The report takes the stem of the data set, so train.txt gives train.vkr. Two data sets with
    // the same stem in one test would overwrite each other's report.
    const fs::path report = dir_ / (copy.stem().string() + ".vkr");
    // velkor reads the answers from printf, which makes each \n in them a line end.
    const ProgramResult velkor =
        velkit_test::run_shell("printf '" + answers + "' | " + std::string(VELKOR_BIN) + " -f " +
                               in_quotes(copy) + " " + in_quotes(report));
    // ASSERT_EQ needs a function returning void, so a failed velkor run is only recorded here and
    // the path is still returned. The caller then goes on and may fail again on the report.
    EXPECT_EQ(velkor.status, 0) << velkor.output;
    return report;
  }

  ProgramResult validate(const std::string& arguments) {
    return run(std::string(VELKIT_BIN) + " validate " + arguments);
  }
};

// The first Python with numpy: the reference figures need it, and the tests skip without it.
std::string python_with_numpy() {
  // The status is 0 only when the interpreter exists and can import numpy, so one command tests
  // both. The system path is a second try for a python3 earlier on PATH that lacks numpy.
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (run(std::string(python) + " -c 'import numpy'").status == 0) return python;
  return "";
}

// Runs the whole chain once and compares every group of figures with a script that gets the same
// two data files and the descriptor names of velkit's model.
TEST_F(ValidateRun, FiguresAgreeWithNumpyOnATestSetInAnotherColumnOrder) {
  const std::string python = python_with_numpy();
  if (python.empty()) GTEST_SKIP() << "no Python with numpy";
  const fs::path report = velkor_report(kFixtures / "train.txt");
  const fs::path out = dir_ / "out";
  const ProgramResult result =
      validate(in_quotes(report) + " --train " + in_quotes(kFixtures / "train.txt") + " --test " +
               in_quotes(kFixtures / "test_reordered.txt") + " --out " + in_quotes(out));
  ASSERT_EQ(result.status, 0) << result.output;
  const json summary = read_json(out / "summary.json");
  // The names are joined with commas in the model's own order, without a leading comma, and passed
  // as one argument. The reference thus works on the descriptors velkor chose instead of making
  // its own choice.
  std::string names;
  for (const json& term : summary["model"]["descriptors"])
    names += (names.empty() ? "" : ",") + term["name"].get<std::string>();
  const ProgramResult reference =
      run(python + " " + std::string(VELKIT_FIXTURES) + "/../validation_reference.py " +
          in_quotes(kFixtures / "train.txt") + " " + in_quotes(kFixtures / "test_reordered.txt") +
          " " + names);
  ASSERT_EQ(reference.status, 0) << reference.output;
  const json expected = json::parse(reference.output);

  constexpr double kTolerance = 1e-9;
  const json& training = summary["training"];
  for (const char* key : {"r2", "r2_adjusted", "s", "F", "rmse", "mae", "ccc", "q2_loo"}) {
    SCOPED_TRACE(key);
    EXPECT_NEAR(training[key].get<double>(), expected[key].get<double>(), kTolerance);
  }
  const json& test = summary["test"];
  // The reference prints one flat object in which mae, ccc and r2 already mean the training
  // figures, so its test figures carry the prefix test_. In velkit's summary the test section
  // keeps the plain names, hence the pairs.
  const std::pair<const char*, const char*> external[] = {
      {"rmsep", "rmsep"}, {"mae", "test_mae"},      {"q2_f1", "q2_f1"},
      {"q2_f2", "q2_f2"}, {"q2_f3", "q2_f3"},       {"ccc", "test_ccc"},
      {"r2", "test_r2"},  {"r2m_mean", "r2m_mean"}, {"delta_r2m", "delta_r2m"}};
  for (const auto& [ours, theirs] : external) {
    SCOPED_TRACE(ours);
    EXPECT_NEAR(test[ours].get<double>(), expected[theirs].get<double>(), kTolerance);
  }
  EXPECT_NEAR(summary["applicability_domain"]["warning_leverage"].get<double>(),
              expected["warning_leverage"].get<double>(), kTolerance);
  EXPECT_NEAR(summary["model"]["constant"]["coefficient"].get<double>(),
              expected["coefficients"][0].get<double>(), kTolerance);

  // compounds.tsv: training rows, then test rows, with the leverages and predictions of numpy.
  std::istringstream rows(read_text(out / "compounds.tsv"));
  std::string line;
  // The header is taken off before the loop, so table[0] is the first compound. The column numbers
  // used below count from 0 in this header: 3 is predicted, 5 the standardised residual and 6 the
  // leverage.
  std::getline(rows, line);
  EXPECT_EQ(line, "id\tset\tobserved\tpredicted\tresidual\tstandardised_residual\tleverage\tflags");
  std::vector<std::vector<std::string>> table;
  while (std::getline(rows, line)) table.push_back(fields_of(line, '\t'));
  // 12 training rows and 5 test rows. The assertion stops the test here, because the loops below
  // index the table without checking its length.
  ASSERT_EQ(table.size(), 17u);
  EXPECT_EQ(table[0][0], "phenol");  // ids from train.compounds.tsv beside the training set
  // The tab-separated file keeps an id with markup characters as it is; the same id must be
  // escaped in the HTML page, which the plot test checks.
  EXPECT_EQ(table[12][0], "<b>bold</b> & co");
  EXPECT_EQ(table[12][1], "test");
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(std::stod(table[i][6]), expected["training_leverage"][i].get<double>(), kTolerance);
    EXPECT_NEAR(std::stod(table[i][5]), expected["training_standardised_residual"][i].get<double>(),
                kTolerance);
  }
  for (int i = 0; i < 5; ++i) {
    // Test compound i stands at row 12 + i, after the training rows, while the reference numbers
    // its test arrays from 0.
    EXPECT_NEAR(std::stod(table[12 + i][3]), expected["predicted"][i].get<double>(), kTolerance);
    EXPECT_NEAR(std::stod(table[12 + i][6]), expected["test_leverage"][i].get<double>(),
                kTolerance);
  }
}

TEST_F(ValidateRun, TestSetColumnOrderDoesNotChangeAnyFigure) {
  const fs::path report = velkor_report(kFixtures / "train.txt");
  const std::string common = in_quotes(report) + " --train " + in_quotes(kFixtures / "train.txt");
  ASSERT_EQ(validate(common + " --test " + in_quotes(kFixtures / "test_same_order.txt") +
                     " --out " + in_quotes(dir_ / "same"))
                .status,
            0);
  ASSERT_EQ(validate(common + " --test " + in_quotes(kFixtures / "test_reordered.txt") + " --out " +
                     in_quotes(dir_ / "other"))
                .status,
            0);
  // Compared for equality, without a tolerance: the columns must be matched to the model's
  // descriptors by name before any arithmetic, so even the last digit stays the same.
  EXPECT_EQ(read_json(dir_ / "same" / "summary.json")["test"],
            read_json(dir_ / "other" / "summary.json")["test"]);
  EXPECT_EQ(read_text(dir_ / "same" / "compounds.tsv"),
            read_text(dir_ / "other" / "compounds.tsv"));
}

// x = 1 ... 9 and 30: h = 1/m + (x - mean)^2 / Sxx with mean 7.5 and Sxx = 116.25 + 506.25 = 622.5,
// so the last compound has h = 0.1 + 506.25 / 622.5 = 0.913253 above h* = 3 * 2 / 10 = 0.6, and
// every other compound stays below 0.1 + 42.25 / 622.5 = 0.167871.
TEST_F(ValidateRun, OneHighLeverageCompoundIsFlaggedOutsideTheDomain) {
  const fs::path report = velkor_report(kFixtures / "high_leverage.txt");
  const fs::path out = dir_ / "out";
  const ProgramResult result =
      validate(in_quotes(report) + " --train " + in_quotes(kFixtures / "high_leverage.txt") +
               " --out " + in_quotes(out));
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("training: 1 outside the domain (h > h*)"), std::string::npos)
      << result.output;
  std::istringstream rows(read_text(out / "compounds.tsv"));
  std::string line;
  std::getline(rows, line);
  // One x for each row, in the order of the training file; the loop relies on compounds.tsv
  // keeping that order.
  const double xs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 30};
  for (double x : xs) {
    ASSERT_TRUE(std::getline(rows, line));
    std::vector<std::string> fields = fields_of(line, '\t');
    // The flags column is empty for a compound inside the domain. Padding to 8 fields keeps
    // fields[7] valid even if the split yields no field for the empty end of the line.
    fields.resize(8);
    SCOPED_TRACE(line);
    // For x = 7 this is 0.1 + 0.25 / 622.5 = 0.100402, close to the minimum of 1/m at the mean.
    EXPECT_NEAR(std::stod(fields[6]), 0.1 + (x - 7.5) * (x - 7.5) / 622.5, 1e-12);
    // Comparing two truth values checks both directions: the flag must be present for x = 30 and
    // absent for the other nine.
    EXPECT_EQ(fields[7].find("outside_domain") != std::string::npos, x == 30);
  }
  const json summary = read_json(out / "summary.json");
  EXPECT_DOUBLE_EQ(summary["applicability_domain"]["warning_leverage"].get<double>(), 0.6);
  EXPECT_EQ(summary["applicability_domain"]["training"]["outside_domain"], 1);
}

TEST_F(ValidateRun, ReportOfOtherDataIsRefused) {
  const fs::path report = velkor_report(kFixtures / "train.txt");
  // The same names and counts, other activities: the refit's coefficients differ.
  std::string other = read_text(kFixtures / "train.txt");
  // Replaces 7 characters by 7, changing the first activity by 1 and nothing else. If the fixture
  // no longer held this text, find would return npos and replace would throw, so the test could
  // not pass on unchanged data.
  other.replace(other.find("Y\n3.636"), 7, "Y\n4.636");
  const fs::path other_train = dir_ / "other.txt";
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // velkit opens it. The other tests that write a data set rely on the same thing.
  std::ofstream(other_train) << other;
  const ProgramResult result = validate(in_quotes(report) + " --train " + in_quotes(other_train) +
                                        " --out " + in_quotes(dir_ / "o"));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("the report does not belong to this training set"),
            std::string::npos)
      << result.output;
  // The refusal must come before the output folder is created, so that no results are left behind
  // for a mismatched pair.
  EXPECT_FALSE(fs::exists(dir_ / "o"));

  // Here the number of compounds already differs, 12 against 10, and the message must name both
  // counts rather than speak of coefficients.
  const ProgramResult missing =
      validate(in_quotes(report) + " --train " + in_quotes(kFixtures / "high_leverage.txt"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("fitted on 12 compounds, the training set holds 10"),
            std::string::npos)
      << missing.output;
}

// The shared reference reports were computed independently of this project; a refit with
// velkor's engine must give their coefficients to the printed digit.
TEST_F(ValidateRun, RefitAgreesWithTheIndependentReferenceReports) {
  const fs::path data = kShared / "fish_toxicity" / "fish_toxicity.txt";
  if (!fs::exists(data)) GTEST_SKIP() << "shared data absent: " << data;
  for (const char* name : {"forward_k4.txt", "backward_k2.txt", "heavy_k3_max0.8.txt"}) {
    SCOPED_TRACE(name);
    // The report comes from the shared data, not from velkor_report. The exit status is enough of
    // a check, since validate ends with status 1 when the refit's coefficients differ from the
    // report's.
    const ProgramResult result =
        validate(in_quotes(kShared / "fish_toxicity" / "reference" / name) + " --train " +
                 in_quotes(data) + " --repeats 2 --out " + in_quotes(dir_ / name));
    EXPECT_EQ(result.status, 0) << result.output;
  }
}

// The data set of fish_toxicity with a forward run's parameter block in front.
fs::path fish_with_block(const fs::path& dir, int k) {
  const fs::path data = kShared / "fish_toxicity" / "fish_toxicity.txt";
  const fs::path with_block = dir / "fish.txt";
  // The block has to precede the data in the same file. k fills its fourth line and the strategy
  // letter follows the 6 on the second.
  std::ofstream(with_block) << "908\n6f\n0.9\n" << k << "\n0\n0.8\n1\n" << read_text(data);
  return with_block;
}

TEST_F(ValidateRun, YRandomisationRepeatsWithItsSeedAndFallsFarBelowTheModel) {
  if (!fs::exists(kShared / "fish_toxicity" / "fish_toxicity.txt"))
    GTEST_SKIP() << "shared data absent";
  // The file is written into dir_ itself, so velkor_report uses it without a copy, and the path
  // copy below names this same file.
  const fs::path train = fish_with_block(dir_, 4);
  const fs::path report = velkor_report(train);
  const fs::path copy = dir_ / "fish.txt";
  // Each call writes to a folder of its own, so the runs differ in nothing but the seed and the
  // place of the output.
  auto randomise = [&](const char* folder, int seed) {
    const ProgramResult result = validate(
        in_quotes(report) + " --train " + in_quotes(copy) + " --repeats 2 --y-randomise 6 --seed " +
        std::to_string(seed) + " --out " + in_quotes(dir_ / folder));
    EXPECT_EQ(result.status, 0) << result.output;
    return read_json(dir_ / folder / "summary.json");
  };
  const json first = randomise("a", 5);
  const json again = randomise("b", 5);
  const json other = randomise("c", 6);
  EXPECT_EQ(first["y_randomisation"], again["y_randomisation"]);
  // Only the list of models is compared, so the difference must lie in the reruns themselves and
  // not in some other entry of the section.
  EXPECT_NE(first["y_randomisation"]["models"], other["y_randomisation"]["models"]);
  const json& y = first["y_randomisation"];
  ASSERT_EQ(y["models"].size(), 6u);
  const double real_r2 = first["training"]["r2"].get<double>();
  EXPECT_GT(real_r2, 0.5);
  // The limit scales with the real model: a real r2 of 0.6 allows at most 0.06. The check above
  // that real_r2 exceeds 0.5 keeps the comparison meaningful.
  EXPECT_LT(y["max_r2"].get<double>(), 0.1 * real_r2);
  EXPECT_LT(y["max_q2"].get<double>(), 0.1 * real_r2);
  // With r2 = 0.81 and a mean of 0.16 this is 0.9 * sqrt(0.65) = 0.7256. The root is real because
  // the mean can't exceed max_r2, which was just required to lie far below real_r2.
  EXPECT_NEAR(y["c_r2p"].get<double>(),
              std::sqrt(real_r2) * std::sqrt(real_r2 - y["mean_r2"].get<double>()), 1e-12);
  EXPECT_TRUE(fs::exists(dir_ / "a" / "y_randomisation.svg"));
}

// The reruns and the repeats on several threads give what one thread gives, to the last bit
// (the JSON numbers are printed to 17 digits): a stepwise model, whose reruns all search.
TEST_F(ValidateRun, EveryNumberOfJobsGivesTheResultsOfOne) {
  if (!fs::exists(kShared / "fish_toxicity" / "fish_toxicity.txt"))
    GTEST_SKIP() << "shared data absent";
  const fs::path data = kShared / "fish_toxicity" / "fish_toxicity.txt";
  const fs::path train = dir_ / "fish.txt";
  std::ofstream(train) << "908\n6s\n0.9\n3\n0\n0.8\n1\n" << read_text(data);
  const fs::path report = velkor_report(train);
  // Neither 7 repeats nor 5 reruns divide evenly among 3 jobs, so the threads get unequal shares
  // and the results must still come back in the same order.
  auto validated = [&](const char* folder, int jobs) {
    const ProgramResult result =
        validate(in_quotes(report) + " --train " + in_quotes(train) +
                 " --repeats 7 --y-randomise 5 --seed 3 --jobs " + std::to_string(jobs) +
                 " --out " + in_quotes(dir_ / folder));
    EXPECT_EQ(result.status, 0) << result.output;
    return read_json(dir_ / folder / "summary.json");
  };
  const json one = validated("one", 1);
  const json three = validated("three", 3);
  // Checked first, because two runs without models would also compare equal.
  ASSERT_EQ(one["y_randomisation"]["models"].size(), 5u);
  EXPECT_EQ(three["y_randomisation"], one["y_randomisation"]);
  EXPECT_EQ(three["training"], one["training"]);
}

// Every strategy that searches reruns in velkor's core with the report's parameters; the
// certain regression keeps its descriptors.
TEST_F(ValidateRun, YRandomisationRerunsEveryStrategy) {
  struct Case {
    char letter;
    const char* answers;  // what the strategy asks on standard input
  };
  // The doubled backslash leaves a literal \n for printf to turn into a line end. The answers 1
  // and 50 for g are the values passed below as --genes-kept and --mutation-period, and 1 and 2
  // for c lead to the logP and sigma expected at the end.
  const Case cases[] = {{'f', ""}, {'b', ""},          {'s', ""},        {'h', ""},
                        {'n', ""}, {'g', "1\\n50\\n"}, {'c', "1\\n2\\n"}};
  const std::string data = read_text(kFixtures / "train.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    std::string with_letter = data;
    // The first 3f in the file is the size and letter in the parameter block; for b it becomes 3b.
    // The case f writes the data back unchanged.
    with_letter.replace(with_letter.find("3f"), 2, std::string("3") + c.letter);
    // The letter goes into the file name, since the report is named after the data set and all
    // cases share one folder.
    const fs::path train = dir_ / (std::string("train_") + c.letter + ".txt");
    std::ofstream(train) << with_letter;
    const fs::path report = velkor_report(train, c.answers);
    const fs::path out = dir_ / (std::string("out_") + c.letter);
    const ProgramResult result =
        validate(in_quotes(report) + " --train " + in_quotes(train) +
                 " --y-randomise 4 --genes-kept 1 --mutation-period 50 --out " + in_quotes(out));
    ASSERT_EQ(result.status, 0) << result.output;
    const json y = read_json(out / "summary.json")["y_randomisation"];
    EXPECT_EQ(y["models"].size(), 4u) << y.dump();
    if (c.letter == 'c') {
      for (const json& model : y["models"]) {
        // JSON arrays compare in order, so each rerun must keep both descriptors and their
        // sequence.
        EXPECT_EQ(model["descriptors"], json::parse(R"(["logP", "sigma"])"));
      }
    }
  }
}

TEST_F(ValidateRun, PlotsAreWellFormedXmlAndThePageRendersInChromium) {
  const fs::path report = velkor_report(kFixtures / "train.txt");
  const fs::path out = dir_ / "out";
  ASSERT_EQ(validate(in_quotes(report) + " --train " + in_quotes(kFixtures / "train.txt") +
                     " --test " + in_quotes(kFixtures / "test_reordered.txt") +
                     " --y-randomise 3 --units 'log(1/C), mol/L' --out " + in_quotes(out))
                .status,
            0);
  const std::string page = read_text(out / "report.html");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/2000/svg"));  // namespaces only
  EXPECT_EQ(page.find("https://"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt; &amp; co"), std::string::npos);
  // The third plot is expected because the run above asked for y-randomisation.
  for (const char* svg : {"observed_vs_predicted.svg", "williams.svg", "y_randomisation.svg"}) {
    SCOPED_TRACE(svg);
    const ProgramResult parsed =
        run("python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' " +
            in_quotes(out / svg));
    // A missing interpreter shows up in the shell's message. The skip leaves the whole test, not
    // just this round of the loop.
    if (parsed.output.find("not found") != std::string::npos)
      GTEST_SKIP() << "no python3 to parse the XML";
    EXPECT_EQ(parsed.status, 0) << parsed.output;
  }
  EXPECT_NE(read_text(out / "observed_vs_predicted.svg").find("log(1/C), mol/L"),
            std::string::npos);

  // The browser comes last, so the checks of the page and the plots have already run on a machine
  // without it.
  if (run("command -v chromium").status != 0) GTEST_SKIP() << "chromium is not installed";
  const fs::path png = dir_ / "page.png";
  const ProgramResult chromium =
      run(velkit_test::chromium_command(dir_ / "profile") + " --screenshot=" + in_quotes(png) +
          " --window-size=1200,2000 " +
          in_quotes(fs::path("file://" + (out / "report.html").string())));
  EXPECT_EQ(chromium.status, 0) << chromium.output;
  ASSERT_TRUE(fs::exists(png));
  // An existing file could still be an almost empty picture, so a minimum size is required as
  // well.
  EXPECT_GT(fs::file_size(png), 10000u);
}

}  // namespace
