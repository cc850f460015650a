// velkit descriptors, last step: the table as CSV, or joined with the activities as a velkor
// data set (dataset_writer.h; with the batch parameter block when a strategy is given) and its
// compound list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/dataset_writer.h"
#include "descriptors/descriptors_join.h"

namespace velkit {

// "id" and the columns, one row per log; every write is checked. False with the reason.
bool write_descriptor_csv(const std::string& path, const DescriptorTable& table,
                          std::string& error);

// velkor's layout: the parameter block if any, "X", the names, the rows, "Y", the activities.
bool write_velkor_data_set(const std::string& path, const std::vector<std::string>& names,
                           const JoinedSet& joined, const std::optional<velkor::Parameters>& block,
                           std::string& error);

// OUT.compounds.tsv beside OUT.txt (compound_ids_path_for), in the layout velkit validate reads
// (compound_ids.h): "id<TAB>set<TAB>row<TAB>log", every compound "training" in row order with its
// log, and the training set's fingerprint line.
bool write_compound_list(const std::string& path, const JoinedSet& joined, std::string& error);

}  // namespace velkit
