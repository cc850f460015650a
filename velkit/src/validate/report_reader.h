// A velkor report read back: the parameter echo at the head of a batch report and every model
// block, with its strategy, fit statistics, descriptors and coefficients. The coefficients keep
// their printed text, so that a refit can be compared to the printed precision.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/velkor_data_set.h"

namespace velkit {

struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ReportedCoefficient {
  std::string name;     // as printed, padding and significance mark removed
  bool marked = false;  // printed with "*" (not significant at p = 0.05)
  double value = 0.0;
  std::string value_text;  // the coefficient as printed ("%7lf" or "%7e")
  double error = 0.0;
};

struct ReportedModel {
  char strategy = 'f';  // the letter that selects the strategy whose title heads the block
  int line = 0;         // line of the title
  int compounds = 0;    // n of the "[n = ...; k = ...]" line
  int k = 0;
  double r2 = 0.0;
  double se = 0.0;
  double q2 = 0.0;
  ReportedCoefficient constant;
  std::vector<ReportedCoefficient> descriptors;  // in model order
};

struct VelkorReport {
  std::optional<velkor::Parameters> parameters;  // the echo of a batch run's parameter block
  std::string data_file;                         // the file named by the echo
  std::vector<ReportedModel> models;             // every complete block, in report order
};

// Throws ReportError naming the line of a block that cannot be read or ends early.
VelkorReport read_velkor_report(std::istream& in, const std::string& source);
VelkorReport read_velkor_report_file(const std::string& path);

// The name of a reported descriptor among the data set's names. A name of 20 characters or more
// is printed with its mark directly behind it, so "name*" may be a marked "name" or an unmarked
// "name*"; the data set's names decide. nullopt when neither is a name there.
std::optional<int> find_reported_descriptor(const ReportedCoefficient& reported,
                                            const DataSet& table);

// The strategy's name for people: "forward selection", "heavy algorithm", ...
const char* strategy_name(char letter);

}  // namespace velkit
