// Reading velkor reports back: the parameter echo, model blocks of every layout, and the
// refusals of reports cut short.
#include "report_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "names.h"

namespace velkor {
namespace {

// The report, or the reader's message when it refuses the text.
std::optional<ParsedReport> read(const std::string& text, std::string& error) {
  std::istringstream in(text);
  return read_report(in, "test.vkr", error);
}

ParsedReport read(const std::string& text) {
  std::string error;
  std::optional<ParsedReport> report = read(text, error);
  EXPECT_TRUE(report) << error;
  return report ? *report : ParsedReport();
}

const char* const kForwardReport = R"(data.txt - File
12 - Compounds
3 - Descriptors
f - Algorithm
0.900000 - Max correl. coef for model
2 - Descriptors for model
0 - Removing bad descriptors
0.800000 - Min correl. coef for removing bad descriptors
1 - Starting no. of descriptor

Reading parameters OK ...


Remaining number of descriptors: 3

			F O R W A R D    S E L E C T I O N



Multiple r: 0.695421	r-squared: 0.483610	SE: 0.905201	F: 9.365002


t-crit: 2.228 	  	F-crit: 4.965		[n = 12; k = 1; p = 0.05]

Q-squared: 0.297125

Descriptor          	Coefficient	Error		Student t


Constante           	2.386066	0.540166	4.417296
logP                	0.523460	0.171051	3.060229

			F O R W A R D    S E L E C T I O N



Multiple r: 0.965413	r-squared: 0.932023	SE: 0.398697	F: 61.698544

t-crit: 2.262 	  	F-crit: 4.256		[n = 12; k = 2; p = 0.05]

Highest inter-pairwise r: 0.545561		Q-squared: 0.875777

Descriptor          	Coefficient	Error		Student t	v2


Constante           	1.832812	0.263432	6.957443
logP                	0.961077	0.092851	10.350743	0.297637
a_name_of_twenty_one*	-1.238886	0.137253	-9.026292	0.297637
sigma               *	0.000001	0.137253	0.000007	0.297637


Computations ended normally ...
)";

TEST(ReportReader, EchoAndEveryBlockOfABatchReport) {
  // The last block claims k = 2 but lists three rows: the third is not read as part of it.
  const ParsedReport report = read(kForwardReport);
  ASSERT_TRUE(report.parameters);
  EXPECT_EQ(report.data_file, "data.txt");
  EXPECT_EQ(report.parameters->no_compounds, 12);
  EXPECT_EQ(report.parameters->no_descriptors, 3);
  EXPECT_EQ(report.parameters->algorithm, 'f');
  EXPECT_DOUBLE_EQ(report.parameters->max, 0.9);
  EXPECT_EQ(report.parameters->use, 2);
  EXPECT_EQ(report.parameters->start_no, 1);
  ASSERT_EQ(report.models.size(), 2u);
  const ParsedModel& last = report.models.back();
  EXPECT_EQ(last.strategy, 'f');
  EXPECT_EQ(last.compounds, 12);
  EXPECT_EQ(last.k, 2);
  EXPECT_DOUBLE_EQ(last.r2, 0.932023);
  EXPECT_DOUBLE_EQ(last.q2, 0.875777);
  EXPECT_EQ(last.constant.value_text, "1.832812");
  ASSERT_EQ(last.descriptors.size(), 2u);
  EXPECT_EQ(last.descriptors[0].name, "logP");
  EXPECT_FALSE(last.descriptors[0].marked);
  // A name of 20 characters or more carries its mark directly behind it.
  EXPECT_EQ(last.descriptors[1].name, "a_name_of_twenty_one");
  EXPECT_TRUE(last.descriptors[1].marked);
  EXPECT_DOUBLE_EQ(last.descriptors[1].value, -1.238886);
}

TEST(ReportReader, ExponentCoefficientsOfACertainRegressionWithoutEcho) {
  const ParsedReport report = read(R"(
		M U L T I P L E   R E G R E S S I O N



Multiple r: 0.965413	r-squared: 0.932023	SE: 0.398697	F: 61.698544

t-crit: 2.262 	  	F-crit: 4.256		[n = 12; k = 1; p = 0.05]

Highest inter-pairwise r: 0.000000		Q-squared: 0.875777

Descriptor          	Coefficient	Error		Student t	v2


Constante           	1.832812e+00	2.634320e-01	6.957443
sigma               *	-1.238886e-03	1.372530e-01	-0.009026	0.000000
)");
  EXPECT_FALSE(report.parameters);
  ASSERT_EQ(report.models.size(), 1u);
  EXPECT_EQ(report.models[0].strategy, 'c');
  EXPECT_EQ(report.models[0].descriptors[0].value_text, "-1.238886e-03");
  EXPECT_TRUE(report.models[0].descriptors[0].marked);
}

TEST(ReportReader, BlockCutShortIsRefusedWithItsLine) {
  // The second block (its title on line 33) loses its coefficient rows.
  std::string text = kForwardReport;
  text = text.substr(0, text.find("logP                	0.961077"));
  std::string error;
  EXPECT_FALSE(read(text, error)) << "a block without its coefficient rows was read";
  EXPECT_NE(error.find("test.vkr, line 33"), std::string::npos) << error;
}

TEST(ReportReader, NameWithItsOwnStarIsFoundAmongTheDataSetsNames) {
  DataSet table;
  append_name(table.names, "logP");
  append_name(table.names, "a_name_of_twenty_one*");
  table.n = 2;
  table.m = 1;
  table.x = {1.0, 2.0};
  table.y = {3.0};
  ParsedCoefficient printed;
  printed.name = "a_name_of_twenty_one";
  printed.marked = true;
  EXPECT_EQ(find_reported_descriptor(printed, table), 1);
  printed.name = "missing";
  EXPECT_FALSE(find_reported_descriptor(printed, table));
}

TEST(ReportReader, IndependentReferenceReportOfTheSharedData) {
  const std::filesystem::path path =
      std::filesystem::path(QSAR_SHARED_DATA) / "qsar/fish_toxicity/reference/forward_k4.txt";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "shared data absent: " << path;
  std::string error;
  const std::optional<ParsedReport> read_back = read_report_file(path.string(), error);
  ASSERT_TRUE(read_back) << error;
  const ParsedReport& report = *read_back;
  ASSERT_FALSE(report.models.empty());
  EXPECT_EQ(report.models.back().k, 4);
  EXPECT_EQ(report.models.back().compounds, 908);
  for (const ParsedModel& model : report.models)
    EXPECT_EQ(static_cast<int>(model.descriptors.size()), model.k);
}

}  // namespace
}  // namespace velkor
