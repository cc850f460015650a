// A velkor report read back from its text: the parameter echo at the head of a batch report and
// every model block, with its strategy, fit statistics, descriptors and coefficients. The
// coefficients keep their printed text, so that a refit can be compared to the printed
// precision. This is the reader of reports that have no models file beside them (dialogue runs,
// older reports); the blocks are found by the titles the printer (report.h) prints.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "dataset.h"

namespace velkor {

struct ParsedCoefficient {
  std::string name;     // as printed, padding and significance mark removed
  bool marked = false;  // printed with "*" (not significant at p = 0.05)
  double value = 0.0;
  std::string value_text;  // the coefficient as printed ("%7lf" or "%7e")
  double error = 0.0;
};

// One model block as the report prints it.
struct ParsedModel {
  char strategy = 'f';  // the letter that selects the strategy whose title heads the block
  int line = 0;         // line of the title
  int compounds = 0;    // n of the "[n = ...; k = ...]" line
  int k = 0;
  double r2 = 0.0;
  double se = 0.0;
  double q2 = 0.0;
  ParsedCoefficient constant;
  std::vector<ParsedCoefficient> descriptors;  // in model order
};

struct ParsedReport {
  std::optional<Parameters> parameters;  // the echo of a batch run's parameter block
  std::string data_file;                 // the file named by the echo
  std::vector<ParsedModel> models;       // every complete block, in report order
};

// The report in `in` (`source` names it in messages). On failure nothing is returned and
// `error` names the line of a block that cannot be read or ends early.
std::optional<ParsedReport> read_report(std::istream& in, const std::string& source,
                                        std::string& error);
std::optional<ParsedReport> read_report_file(const std::string& path, std::string& error);

// The column of a reported descriptor among the data set's names. A name of 20 characters or
// more is printed with its mark directly behind it, so "name*" may be a marked "name" or an
// unmarked "name*"; the data set's names decide. nullopt when neither is a name there.
std::optional<int> find_reported_descriptor(const ParsedCoefficient& reported, const DataSet& data);

}  // namespace velkor
