/*
 * Copies a strided table and its activities into a velkor::DataSet, checking while it copies. The
 * counts are settled first, because the size arithmetic and the loops rely on them; then come the
 * names, the values and last the activities. A breach throws InputError, so the caller gets a
 * complete data set or none. Messages count compounds and descriptors from 1, while column_named
 * returns a column counted from 0.
 */
#include "array_input.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "names.h"

namespace velkor_python {

namespace {

// The longest name a data set file holds.
constexpr std::size_t kLongestName = 99;

// [[noreturn]] lets column_named end in a call to this without a return statement.
[[noreturn]] void refuse(const std::string& message) { throw InputError(message); }

std::string number(std::ptrdiff_t value) { return std::to_string(value); }

// The length is counted in bytes, so a name with multi-byte characters reaches the limit with
// fewer than 99 of them.
void check_name(const std::string& name, std::ptrdiff_t position) {
  if (name.empty()) refuse("Descriptor name no. " + number(position) + " is empty.");
  if (name.size() > kLongestName) {
    refuse("Descriptor name no. " + number(position) + " ('" + name +
           "') is longer than 99 characters.");
  }
  for (const char c : name) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0') {
      refuse("Descriptor name no. " + number(position) + " ('" + name +
             "') holds white space, which a velkor data set can not hold; rename that column.");
    }
  }
}

}  // namespace

velkor::DataSet data_set_from_arrays(const MatrixView& x, const double* y, std::ptrdiff_t y_count,
                                     std::ptrdiff_t y_stride,
                                     const std::vector<std::string>& names) {
  const std::ptrdiff_t m = x.rows;
  const std::ptrdiff_t n = x.columns;
  if (m < 1)
    refuse("The number of compounds must be at least 1; " + number(m) + " can not be used.");
  if (n < 1) {
    refuse("The number of descriptors must be at least 1; " + number(n) + " can not be used.");
  }
  // Both counts are stored as int further down. Dividing instead of multiplying keeps the test
  // itself from overflowing, and n is at least 1 here, so the division is defined.
  if (m > INT_MAX || n > INT_MAX || m > PTRDIFF_MAX / n) {
    refuse("The table of " + number(m) + " compounds and " + number(n) +
           " descriptors is larger than velkor can hold.");
  }
  if (y_count != m) {
    refuse("More or less activities than the number of compounds [" + number(m) + ", " +
           number(y_count) + "]");
  }
  if (!names.empty() && static_cast<std::ptrdiff_t>(names.size()) != n) {
    refuse("More or less names for descriptors than the number of decriptors [" + number(n) + ", " +
           number(static_cast<std::ptrdiff_t>(names.size())) + "]");
  }
  velkor::DataSet data;
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const std::string name =
        names.empty() ? "D" + number(j + 1) : names[static_cast<std::size_t>(j)];
    check_name(name, j + 1);
    velkor::append_name(data.names, name);
  }
  data.m = static_cast<int>(m);
  data.n = static_cast<int>(n);
  data.x.resize(static_cast<std::size_t>(m * n));
  data.y.resize(static_cast<std::size_t>(m));
  for (std::ptrdiff_t i = 0; i < m; ++i) {
    for (std::ptrdiff_t j = 0; j < n; ++j) {
      const double value = x.at(i, j);
      if (!std::isfinite(value)) {
        refuse("Compound no. " + number(i + 1) + ", descriptor '" +
               std::string(velkor::name_at(data.names, static_cast<int>(j))) +
               "': the value is not a finite number (NaN, infinity or too large); remove that "
               "descriptor or that compound.");
      }
      // Stored row by row whatever the strides of x: with n = 3, element (1, 2) goes to 1 * 3 + 2
      // = 5.
      data.x[static_cast<std::size_t>(i * n + j)] = value;
    }
  }
  for (std::ptrdiff_t i = 0; i < m; ++i) {
    const double value = y[i * y_stride];
    if (!std::isfinite(value)) {
      refuse("Compound no. " + number(i + 1) +
             ": its activity is not a finite number (NaN, infinity or too large); remove that "
             "compound.");
    }
    data.y[static_cast<std::size_t>(i)] = value;
  }
  return data;
}

int column_named(const velkor::DataSet& data, const std::string& name) {
  // The first match wins when two descriptors share a name.
  for (int j = 0; j < data.n; ++j) {
    if (velkor::name_at(data.names, j) == name) return j;
  }
  refuse("The data set has no descriptor '" + name + "'.");
}

}  // namespace velkor_python
