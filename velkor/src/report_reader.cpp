#include "report_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>
#include <utility>

#include "names.h"
#include "strategy_titles.h"

namespace velkor {

namespace {

double nan_value() { return std::numeric_limits<double>::quiet_NaN(); }

// The number printed behind `label` on the line ("r-squared: 0.424666"); NaN when absent.
double number_after(const std::string& line, const char* label) {
  const std::string::size_type at = line.find(label);
  if (at == std::string::npos) return nan_value();
  const char* begin = line.c_str() + at + std::strlen(label);
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  return end == begin ? nan_value() : value;
}

bool parse_number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

// The fields of a tab-separated line, empty ones included.
std::vector<std::string> tab_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type begin = 0;
  while (true) {
    const std::string::size_type tab = line.find('\t', begin);
    fields.push_back(
        line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
    if (tab == std::string::npos) return fields;
    begin = tab + 1;
  }
}

// A coefficient row: the name left-aligned in 20 characters, the mark, a tab, then the
// coefficient, its error, t and (in most blocks) v2, tab-separated:
//   "CIC0                *\t-0.025589\t0.054789\t-0.467052\t0.215173"
bool parse_coefficient_row(const std::string& line, ParsedCoefficient& row) {
  const std::vector<std::string> fields = tab_fields(line);
  if (fields.size() < 4) return false;
  std::string name = fields[0];
  while (!name.empty() && name.back() == ' ') name.pop_back();
  row.marked = !name.empty() && name.back() == '*';
  if (row.marked) name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return false;
  row.name = name;
  row.value_text = fields[1];
  return parse_number(fields[1], row.value) && parse_number(fields[2], row.error);
}

// The lines of one block, from the line after its title.
class BlockReader {
 public:
  enum class Step { more, complete, failed };

  // Feeds one line of `model`'s block; on failure `what` says why.
  Step feed(const std::string& line, ParsedModel& model, std::string& what) {
    if (line.rfind("Multiple r:", 0) == 0 && !seen_fit_) {
      seen_fit_ = true;
      model.r2 = number_after(line, "r-squared:");
      model.se = number_after(line, "SE:");
    } else if (line.rfind("t-crit:", 0) == 0) {
      const std::string::size_type at = line.find("[n = ");
      if (at == std::string::npos ||
          std::sscanf(line.c_str() + at, "[n = %d; k = %d;", &model.compounds, &model.k) != 2) {
        what = "the line of critical values gives no n and k";
        return Step::failed;
      }
      if (model.k < 1) {
        what = "a model of " + std::to_string(model.k) + " descriptors";
        return Step::failed;
      }
    } else if (line.find("Q-squared:") != std::string::npos && !seen_q2_) {
      seen_q2_ = true;
      model.q2 = number_after(line, "Q-squared:");
    } else if (line.rfind("Descriptor ", 0) == 0 && line.find("Coefficient") != std::string::npos) {
      if (model.k < 1) {
        what = "the coefficient table comes before the line of critical values";
        return Step::failed;
      }
      in_table_ = true;
    } else if (in_table_ && !line.empty()) {
      ParsedCoefficient row;
      if (!parse_coefficient_row(line, row)) {
        what = "cannot read this coefficient row";
        return Step::failed;
      }
      if (!seen_constant_) {
        if (row.name != "Constante") {
          what = "the coefficient table must begin with the constant";
          return Step::failed;
        }
        seen_constant_ = true;
        model.constant = row;
      } else {
        model.descriptors.push_back(row);
      }
      if (static_cast<int>(model.descriptors.size()) == model.k) return Step::complete;
    }
    return Step::more;
  }

 private:
  bool seen_fit_ = false;
  bool seen_q2_ = false;
  bool in_table_ = false;
  bool seen_constant_ = false;
};

// One line of the parameter echo ("908 - Compounds", "f - Algorithm", ...).
void read_echo_line(const std::string& line, ParsedReport& report) {
  const std::string::size_type dash = line.find(" - ");
  if (dash == std::string::npos) return;
  const std::string value = line.substr(0, dash);
  const std::string label = line.substr(dash + 3);
  auto as_int = [&value] { return static_cast<int>(std::strtol(value.c_str(), nullptr, 10)); };
  auto as_double = [&value] { return std::strtod(value.c_str(), nullptr); };
  if (label == "File") {
    report.data_file = value;
    report.parameters.emplace();
  }
  if (!report.parameters) return;
  Parameters& block = *report.parameters;
  if (label == "Compounds")
    block.no_compounds = as_int();
  else if (label == "Descriptors")
    block.no_descriptors = as_int();
  else if (label == "Algorithm" && value.size() == 1)
    block.algorithm = value[0];
  else if (label == "Max correl. coef for model")
    block.max = as_double();
  else if (label == "Descriptors for model")
    block.use = as_int();
  else if (label == "Removing bad descriptors")
    block.remove = as_int();
  else if (label == "Min correl. coef for removing bad descriptors")
    block.min = as_double();
  else if (label == "Starting no. of descriptor")
    block.start_no = as_int();
}

std::string at_line(const std::string& source, int line_no, const std::string& what) {
  return source + ", line " + std::to_string(line_no) + ": " + what;
}

const char* const kCutShort = "this model block ends before its last coefficient row";

}  // namespace

std::optional<ParsedReport> read_report(std::istream& in, const std::string& source,
                                        std::string& error) {
  ParsedReport report;
  BlockReader block_reader;
  std::optional<ParsedModel> open_block;
  std::string line;
  int line_no = 0;
  bool echo_over = false;
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const StrategyTitle* title = title_of_line(line)) {
      if (open_block) {
        error = at_line(source, open_block->line, kCutShort);
        return std::nullopt;
      }
      open_block.emplace();
      open_block->strategy = title->letter;
      open_block->line = line_no;
      block_reader = BlockReader();
      echo_over = true;
      continue;
    }
    if (open_block) {
      std::string what;
      switch (block_reader.feed(line, *open_block, what)) {
        case BlockReader::Step::more:
          break;
        case BlockReader::Step::complete:
          report.models.push_back(std::move(*open_block));
          open_block.reset();
          break;
        case BlockReader::Step::failed:
          error = at_line(source, line_no, what);
          return std::nullopt;
      }
    } else if (!echo_over) {
      if (line == "Reading parameters OK ...")
        echo_over = true;
      else
        read_echo_line(line, report);
    }
  }
  if (open_block) {
    error = at_line(source, open_block->line, kCutShort);
    return std::nullopt;
  }
  return report;
}

std::optional<ParsedReport> read_report_file(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "Can not open the report file '" + path + "'";
    return std::nullopt;
  }
  return read_report(in, path, error);
}

std::optional<int> find_reported_descriptor(const ParsedCoefficient& reported,
                                            const DataSet& data) {
  auto column_of = [&data](std::string_view name) -> std::optional<int> {
    for (int j = 0; j < data.n; ++j)
      if (name_at(data.names, j) == name) return j;
    return std::nullopt;
  };
  if (std::optional<int> column = column_of(reported.name)) return column;
  if (reported.marked) return column_of(reported.name + "*");
  return std::nullopt;
}

}  // namespace velkor
