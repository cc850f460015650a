// Whether the training set, the test set and the compound ids belong together: an ids list of
// another split would relabel the compounds, and a test set that repeats the training set is no
// external test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/compound_ids.h"
#include "common/velkor_data_set.h"

namespace velkit {

// False, with `error` saying why, when the ids list `path` was written for other sets: it names
// other counts of compounds, or the fingerprint velkit import wrote into it differs from that of
// the sets' activities. `test` may be null (the list's test compounds are then not used).
bool check_compound_ids(const CompoundIds& ids, const std::string& path, const DataSet& train,
                        const DataSet* test, std::string& error);

// A test compound whose row, on every descriptor the two sets share and the activity, is that
// of a training compound.
struct RepeatedCompound {
  std::string test_id;
  std::string training_id;
};

// The test compounds that repeat a training compound, in test order (the first training
// compound each repeats). nullopt, with `error` saying why, when every test compound does: the
// test set is then the training set or a part of it.
std::optional<std::vector<RepeatedCompound>> repeated_compounds(
    const DataSet& train, const DataSet& test, const std::vector<std::string>& training_ids,
    const std::vector<std::string>& test_ids, std::string& error);

}  // namespace velkit
