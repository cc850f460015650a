/*
 * Checks that ids, training set and test set belong together, in two independent ways.
 * check_compound_ids compares counts and activity fingerprints through check_set, one set at a
 * time. repeated_compounds turns rows into byte keys over the descriptors both sets have by name,
 * stores the training keys in a hash map and looks up the test rows there. Both explain a failure
 * through error.
 */
#include "validate/split_consistency.h"

#include <cstdio>
#include <unordered_map>

namespace velkit {

namespace {

std::string hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

bool check_set(const std::optional<SetFingerprint>& written, const std::vector<std::string>& ids,
               const DataSet& set, const char* name, const std::string& path, std::string& error) {
  const std::string set_name(name);
  if (ids.size() != static_cast<std::size_t>(set.m)) {
    error = path + " names " + std::to_string(ids.size()) + " " + set_name + " compounds, the " +
            set_name + " set holds " + std::to_string(set.m) + ": the ids belong to another split";
    return false;
  }
  // A list without a fingerprint passes on its count alone, which has been tested by now.
  if (!written) return true;
  const std::uint64_t actual = activity_fingerprint(set.y);
  if (written->compounds != static_cast<std::size_t>(set.m) || written->activities != actual) {
    error = path + " was written for another " + set_name +
            " set: the fingerprint of its activities is " + hex(written->activities) +
            ", that of the " + set_name + " set " + hex(actual) +
            ", so its ids would label the compounds wrongly";
    return false;
  }
  return true;
}

// The bits of a row on the shared columns and the activity, as a text key (0.0 and -0.0 alike).
std::string row_key(const DataSet& set, int row, const std::vector<int>& columns) {
  std::string key;
  auto add = [&key](double value) {
    // -0.0 compares equal to 0.0 but has another sign bit, so it is replaced before its bytes are
    // copied; otherwise equal rows could get different keys.
    if (value == 0.0) value = 0.0;
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  for (int column : columns) add(set.value(row, column));
  add(set.y[static_cast<std::size_t>(row)]);
  return key;
}

}  // namespace

bool check_compound_ids(const CompoundIds& ids, const std::string& path, const DataSet& train,
                        const DataSet* test, std::string& error) {
  if (!check_set(ids.training_fingerprint, ids.training, train, "training", path, error))
    return false;
  return test == nullptr || check_set(ids.test_fingerprint, ids.test, *test, "test", path, error);
}

std::optional<std::vector<RepeatedCompound>> repeated_compounds(
    const DataSet& train, const DataSet& test, const std::vector<std::string>& training_ids,
    const std::vector<std::string>& test_ids, std::string& error) {
  std::vector<int> train_columns, test_columns;
  const std::vector<std::string> names = descriptor_names(train);
  // The two lists grow in step, in the training set's order, so a position in the key means the
  // same descriptor in both sets even where their columns are ordered differently.
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (const std::optional<int> column = column_of(test, names[j])) {
      train_columns.push_back(static_cast<int>(j));
      test_columns.push_back(*column);
    }
  }
  std::unordered_map<std::string, std::size_t> training_rows;
  // emplace leaves an existing key alone, so of several equal training rows the first is the one
  // reported.
  for (int i = 0; i < train.m; ++i)
    training_rows.emplace(row_key(train, i, train_columns), static_cast<std::size_t>(i));
  std::vector<RepeatedCompound> repeated;
  for (int i = 0; i < test.m; ++i) {
    const auto found = training_rows.find(row_key(test, i, test_columns));
    if (found != training_rows.end())
      repeated.push_back({test_ids[static_cast<std::size_t>(i)], training_ids[found->second]});
  }
  // A test set without rows would give 0 == 0 here; the empty() test lets it return an empty list
  // and keeps front() off an empty vector.
  if (!repeated.empty() && repeated.size() == static_cast<std::size_t>(test.m)) {
    error = "every test compound repeats a training compound (test " + repeated.front().test_id +
            " is training " + repeated.front().training_id +
            ", on every descriptor and the activity): the test set is no external test";
    return std::nullopt;
  }
  return repeated;
}

}  // namespace velkit
