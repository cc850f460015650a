// velkit descriptors, second step: the activity table and its join with the descriptor rows.
#pragma once

#include <string>
#include <vector>

#include "descriptors/descriptors_extract.h"

namespace velkit {

struct Activity {
  std::string id;
  double value = 0;
};

struct ActivityTable {
  std::vector<Activity> activities;   // in table order
  std::vector<std::string> problems;  // rows left out, each with its reason
};

// Reads a comma-, semicolon- or tab-separated table with a header row (the separator is the
// one the header line holds most of; quoted fields, CR LF and a UTF-8 byte-order mark are
// read). `id_column` and `activity_column` are header names or 1-based numbers. False with the
// reason in `error` when the table cannot be used at all (no such column, an id twice).
bool read_activity_table(const std::string& path, const std::string& id_column,
                         const std::string& activity_column, ActivityTable* table,
                         std::string& error);

struct JoinedSet {
  std::vector<const DescriptorRow*> rows;     // rows with an activity, in log order
  std::vector<double> activities;             // the activity of each of those rows
  std::vector<std::string> without_activity;  // ids of rows the table does not hold
  std::vector<std::string> without_row;       // ids of the table that no log gave a row for
};

JoinedSet join_activities(const DescriptorTable& descriptors, const ActivityTable& activities);

}  // namespace velkit
