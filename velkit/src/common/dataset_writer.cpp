/*
 * Checks a data set and writes it as text in the layout that read_data_set parses: an optional
 * parameter block, X, the names, one line per compound, Y and the activities. write_dataset_file
 * runs check_dataset first, builds the whole text in memory and then passes it to
 * write_whole_file, so a refused data set never gets that far. write_dataset does no checking
 * itself, and a caller who uses it directly must have run check_dataset. Failures come back as
 * false with a message in `error`, counted from 1.
 */
#include "common/dataset_writer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "common/output_file.h"
#include "names.h"

namespace velkit {

std::string format_value(double value) {
  // The shortest text that reads back as the same double, in fixed or exponent form, whichever is
  // shorter (1.68, 6, 1e-05, 0.30000000000000004).
  char text[32];
  // 32 characters are enough, since the longest shortest form of a double takes 24, as in
  // -1.7976931348623157e+308. to_chars writes no terminating null, so the end comes from the
  // returned pointer.
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// Sets the failure's message; false, for a return.
static bool failed(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

static bool check_name(const std::string& name, std::size_t column, std::string& error) {
  const std::string where = "descriptor " + std::to_string(column + 1);
  if (name.empty()) return failed(error, where + " has an empty name");
  if (name.size() > kMaxNameLength)
    return failed(error, where + " has a name of " + std::to_string(name.size()) +
                             " characters (at most " + std::to_string(kMaxNameLength) +
                             "): " + name);
  // Names are written with tabs between them and split at white space on reading, so a name with a
  // space would come back as two. The loop variable is unsigned because isspace is undefined for
  // negative values.
  for (unsigned char c : name)
    if (std::isspace(c))
      return failed(error, where + " has white space in its name: \"" + name + "\"");
  return true;
}

static bool check_block(const velkor::Parameters& block, std::string& error) {
  const auto letter = static_cast<unsigned char>(block.algorithm);
  // The letter is written directly after the descriptor count, so a digit would merge with it: 20
  // and '5' would read as 205. isgraph also excludes the space, which would part the letter from
  // the count.
  if (!std::isgraph(letter) || std::isdigit(letter))
    return failed(error, "the strategy letter must be a printable character other than a digit");
  if (block.use < 1) return failed(error, "the model size must be at least 1");
  if (block.start_no < 1)
    return failed(error, "the first descriptor of the heavy search must be at least 1");
  if (!std::isfinite(block.max) || !std::isfinite(block.min))
    return failed(error, "max and min must be finite numbers");
  return true;
}

bool check_dataset(const DataSet& data, const std::optional<velkor::Parameters>& block,
                   std::string& error) {
  // A negative count becomes 0 before the cast and is then reported as an empty data set, not as a
  // huge size.
  const std::size_t m = data.m > 0 ? static_cast<std::size_t>(data.m) : 0;
  const std::size_t n = data.n > 0 ? static_cast<std::size_t>(data.n) : 0;
  if (m == 0) return failed(error, "the data set has no compound");
  if (n == 0) return failed(error, "the data set has no descriptor");
  // Must come before the loops below, which index x and y by these counts.
  if (data.x.size() != m * n || data.y.size() != m)
    return failed(error, "the data set holds " + std::to_string(data.x.size()) + " values and " +
                             std::to_string(data.y.size()) + " activities, not " +
                             std::to_string(m) + " x " + std::to_string(n));
  const std::vector<std::string> names = descriptor_names(data);
  for (std::size_t j = 0; j < n; ++j)
    if (!check_name(names[j], j, error)) return false;
  // x is stored row by row, so k gives both positions: with n = 3, k = 7 is compound 7 / 3 + 1 = 3
  // and the name at index 7 % 3 = 1.
  for (std::size_t k = 0; k < data.x.size(); ++k)
    if (!std::isfinite(data.x[k]))
      return failed(error, "compound " + std::to_string(k / n + 1) + ", descriptor " +
                               names[k % n] + ": the value is not a finite number");
  for (std::size_t i = 0; i < m; ++i)
    if (!std::isfinite(data.y[i]))
      return failed(error,
                    "compound " + std::to_string(i + 1) + ": the activity is not a finite number");
  if (block) return check_block(*block, error);
  return true;
}

// The order of the seven values is the one read_block expects. The two counts come from the data
// and not from the block, so the block's own counts are neither used nor checked.
static void write_block(std::ostream& out, const velkor::Parameters& block, std::size_t m,
                        std::size_t n) {
  // velkor reads the strategy letter as the character directly after the count n.
  out << m << '\n' << n << block.algorithm << '\n';
  out << format_value(block.max) << '\n' << block.use << '\n';
  out << block.remove << '\n' << format_value(block.min) << '\n';
  out << block.start_no << '\n';
}

void write_dataset(std::ostream& out, const DataSet& data,
                   const std::optional<velkor::Parameters>& block) {
  const std::size_t m = static_cast<std::size_t>(data.m);
  const std::size_t n = static_cast<std::size_t>(data.n);
  if (block) write_block(out, *block, m, n);
  // The marker stands alone on its line, so the first name is not joined to it.
  out << "X\n";
  for (std::size_t j = 0; j < n; ++j)
    out << (j ? "\t" : "") << velkor::name_at(data.names, static_cast<int>(j));
  out << '\n';
  // One buffer is reused for all rows, and the numbers are appended directly in the same shortest
  // form as format_value, without a temporary string for each value.
  std::string line;
  char text[32];
  for (std::size_t i = 0; i < m; ++i) {
    const double* row = data.x.data() + i * n;
    line.clear();
    for (std::size_t j = 0; j < n; ++j) {
      if (j) line += '\t';
      line.append(text, std::to_chars(text, text + sizeof text, row[j]).ptr);
    }
    line += '\n';
    out << line;
  }
  out << "Y\n";
  for (double activity : data.y) out << format_value(activity) << '\n';
}

bool write_dataset_file(const std::string& path, const DataSet& data,
                        const std::optional<velkor::Parameters>& block, std::string& error) {
  // The new message is complete before `error` is overwritten, so the reason from check_dataset is
  // kept after the path.
  if (!check_dataset(data, block, error)) return failed(error, path + ": " + error);
  std::ostringstream text;
  write_dataset(text, data, block);
  return write_whole_file(path, text.str(), error);
}

}  // namespace velkit
