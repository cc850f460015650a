/*
 * Thins out descriptor columns that carry nothing new and makes the remaining names fit for the
 * data set. The first half walks the candidates in order, drops constant ones, and looks up the
 * rest by hash among the columns kept so far. The second half works on names alone in two passes,
 * which share one set of taken names. Both halves report what they changed through a list the
 * caller passes in, and append to it.
 */
#include "import/column_cleaning.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "common/dataset_writer.h"
#include "common/text_fields.h"

namespace velkit {

namespace {

// FNV-1a over the bytes of the values, with 0.0 and -0.0 hashed alike (they compare equal).
std::size_t column_hash(const std::vector<double>& column, const std::vector<std::size_t>& rows) {
  // Row order enters the hash, so two columns can be compared only when hashed over the same
  // `rows`.
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i : rows) {
    const double value = column[i] == 0.0 ? 0.0 : column[i];
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    hash = (hash ^ bits) * 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

// Equal hashes only suggest a duplicate; this comparison settles it. NaN differs from itself, so a
// column with NaN in these rows matches nothing.
bool same_values(const std::vector<double>& a, const std::vector<double>& b,
                 const std::vector<std::size_t>& rows) {
  for (std::size_t i : rows)
    if (a[i] != b[i]) return false;
  return true;
}

bool constant(const std::vector<double>& column, const std::vector<std::size_t>& rows) {
  for (std::size_t i : rows)
    if (column[i] != column[rows.front()]) return false;
  return true;
}

}  // namespace

std::vector<std::size_t> drop_unusable_descriptors(const DescriptorColumns& table,
                                                   const std::vector<std::size_t>& candidates,
                                                   const std::vector<std::size_t>& rows,
                                                   const std::string& reason_suffix,
                                                   std::vector<Drop>& dropped) {
  std::vector<std::size_t> kept;
  std::unordered_multimap<std::size_t, std::size_t> kept_by_hash;
  for (std::size_t j : candidates) {
    // `j` is a position in table.columns, and the same number goes into the drop record and the
    // kept list.
    const std::vector<double>& column = table.columns[j];
    if (rows.empty() || constant(column, rows)) {
      dropped.push_back({j, "constant" + reason_suffix});
      continue;
    }
    const std::size_t hash = column_hash(column, rows);
    const auto [first, last] = kept_by_hash.equal_range(hash);
    bool duplicate = false;
    for (auto it = first; it != last && !duplicate; ++it) {
      if (same_values(table.columns[it->second], column, rows)) {
        dropped.push_back({j, "duplicate of " + table.names[it->second] + reason_suffix});
        duplicate = true;
      }
    }
    if (duplicate) continue;
    // Dropped columns never enter the map, so "duplicate of NAME" names a column that this call
    // kept.
    kept_by_hash.emplace(hash, j);
    kept.push_back(j);
  }
  return kept;
}

namespace {

std::string with_safe_characters(const std::string& name, std::size_t table_column) {
  if (name.empty()) return "column_" + std::to_string(table_column + 1);
  std::string safe = as_utf8(name);
  for (char& c : safe) {
    // Bytes of multi-byte UTF-8 characters are 0x80 or above, so this test leaves them whole.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte == 0x7f) c = '_';
  }
  return std::string(utf8_prefix(safe, kMaxNameLength));
}

// `name` with "_2", "_3", ... so that it is not in `taken`, still at most 99 characters.
std::string unique_name(const std::string& name, const std::unordered_set<std::string>& taken) {
  if (!taken.count(name)) return name;
  for (std::size_t number = 2;; ++number) {
    // The name gives up as many bytes as the suffix needs: with a limit of 99, "_2" leaves 97 for
    // the name.
    const std::string suffix = "_" + std::to_string(number);
    const std::string candidate =
        std::string(utf8_prefix(name, kMaxNameLength - suffix.size())) + suffix;
    if (!taken.count(candidate)) return candidate;
  }
}

}  // namespace

std::vector<std::string> usable_names(const std::vector<std::string>& names,
                                      const std::vector<std::size_t>& table_columns,
                                      std::vector<Rename>& renamed) {
  // Names that need no change are taken first, so a renamed name never takes the place of one
  // that was already usable.
  std::unordered_set<std::string> taken;
  std::vector<bool> changed(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) {
    // The insert runs only for a name that is fine as it stands, and fails when an equal one came
    // earlier. For "MW", "MW", "MW_2" the first and third are taken here, and the second becomes
    // "MW_3" below.
    changed[j] = with_safe_characters(names[j], table_columns[j]) != names[j] ||
                 !taken.insert(names[j]).second;
  }
  std::vector<std::string> usable(names);
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (!changed[j]) continue;
    usable[j] = unique_name(with_safe_characters(names[j], table_columns[j]), taken);
    // Taken at once, so that the next renamed column cannot get the same name.
    taken.insert(usable[j]);
    renamed.push_back({names[j], usable[j]});
  }
  return usable;
}

}  // namespace velkit
