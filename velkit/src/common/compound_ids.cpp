/*
 * Reads the tab-separated list that ties compound ids to the rows of the training and test sets,
 * and computes the fingerprint that ties such a list to its activities. read_compound_ids takes
 * the file line by line: the header fixes the column count, comment lines go to read_comment, and
 * id lines are put at their row by place, in whatever order they come. An empty string marks a row
 * not yet given, so gaps can be found only after the last line, by check_complete.
 * fingerprint_line and read_comment share one text format and must change together. The remaining
 * functions derive the list's path from a data set's path.
 */
#include "common/compound_ids.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/text_fields.h"

namespace velkit {

namespace {

bool place(std::vector<std::string>& ids, long row, const std::string& id, const std::string& where,
           std::string& error) {
  // Tested before the cast to size_t, where a negative row would become a huge size; the upper
  // bound also limits how far one line can grow the list.
  if (row < 1 || row > 10000000) {
    error = where + ": row must be a positive number";
    return false;
  }
  // Rows may come in any order: row 5 on the first line makes five entries, four of them empty
  // until their own lines arrive.
  if (static_cast<std::size_t>(row) > ids.size()) ids.resize(static_cast<std::size_t>(row));
  // Empty means "not given yet", which works because the caller refuses an empty id before it gets
  // here.
  if (!ids[row - 1].empty()) {
    error = where + ": row " + std::to_string(row) + " is given twice";
    return false;
  }
  ids[row - 1] = id;
  return true;
}

// Does no range check of its own: call it only after place has accepted the same row. A SMILES may
// be empty, so duplicates are caught through the ids, not here.
void place_smiles(std::vector<std::string>& smiles, long row, const std::string& text) {
  if (static_cast<std::size_t>(row) > smiles.size()) smiles.resize(static_cast<std::size_t>(row));
  smiles[row - 1] = text;
}

// The highest row seen sets the length of the list, so ids for rows 1 and 3 alone fail with row 2
// named. A set without any line passes.
bool check_complete(const std::vector<std::string>& ids, const std::string& path, const char* set,
                    std::string& error) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i].empty()) {
      error = path + ": no id for " + set + " row " + std::to_string(i + 1);
      return false;
    }
  return true;
}

// "# split random, seed 5" and "# training 20 compounds, activities fingerprint 0123456789abcdef":
// how import split the sets and a set's fingerprint; other comments are nothing.
void read_comment(const std::string& line, CompoundIds& ids) {
  if (line.rfind("# split ", 0) == 0) {
    ids.split = line.substr(8);
    return;
  }
  // The width 15 in the format below leaves room for the terminating null in these 16 characters.
  char set[16] = "";
  unsigned long long compounds = 0, fingerprint = 0;
  if (std::sscanf(line.c_str(), "# %15s %llu compounds, activities fingerprint %llx", set,
                  &compounds, &fingerprint) != 3)
    return;
  // Reached only when all three fields were converted. A repeated line for the same set replaces
  // the earlier one.
  const SetFingerprint read{static_cast<std::size_t>(compounds), fingerprint};
  if (std::string(set) == "training") ids.training_fingerprint = read;
  if (std::string(set) == "test") ids.test_fingerprint = read;
}

}  // namespace

// Each byte is mixed in by exclusive or and then multiplication, so the order of the rows changes
// the result. The bytes are taken as they lie in memory. An empty list gives the starting
// constant.
std::uint64_t activity_fingerprint(const std::vector<double>& activities) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (double activity : activities) {
    // -0.0 compares equal to 0.0 but has another sign bit, so it is replaced before the bytes are
    // hashed.
    const double value = activity == 0.0 ? 0.0 : activity;
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  }
  return hash;
}

std::string fingerprint_line(const char* set, const std::vector<double>& activities) {
  char line[128];
  // The 16 hexadecimal digits are padded with zeros, and read_comment parses them back with %llx;
  // a change of wording here must be made there too.
  std::snprintf(line, sizeof line, "# %s %zu compounds, activities fingerprint %016llx\n", set,
                activities.size(),
                static_cast<unsigned long long>(activity_fingerprint(activities)));
  return line;
}

std::optional<CompoundIds> read_compound_ids(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "Can not open the compound ids file '" + path + "'";
    return std::nullopt;
  }
  std::string line;
  int line_no = 0;
  CompoundIds ids;
  bool with_smiles = false;
  bool with_logs = false;  // velkit descriptors' list of Gaussian logs: the log is not kept
  std::vector<std::string> smiles_training, smiles_test;
  while (std::getline(in, line)) {
    ++line_no;
    // Removes the carriage return of a Windows line end, which would otherwise spoil the header
    // comparison and stick to the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = path + ", line " + std::to_string(line_no);
    if (line_no == 1) {
      // A UTF-8 byte order mark can stand only at the start of the file, and must go before the
      // header is compared.
      if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      with_smiles = line == "id\tset\trow\tsmiles";
      with_logs = line == "id\tset\trow\tlog";
      if (line != "id\tset\trow" && !with_smiles && !with_logs) {
        error = where + ": the header must read id<TAB>set<TAB>row";
        return std::nullopt;
      }
      continue;
    }
    if (line.empty()) continue;
    // An id may itself begin with "#": with a tab in the line it is read as an id line.
    if (line[0] == '#' && line.find('\t') == std::string::npos) {  // a comment, not an id
      read_comment(line, ids);
      continue;
    }
    const std::vector<std::string> fields = split_tabs(line);
    if (fields.size() != (with_smiles || with_logs ? 4u : 3u) || fields[0].empty()) {
      error = where + ": expected an id, a set and a row" +
              (with_smiles ? ", a SMILES"
               : with_logs ? ", a log"
                           : "") +
              ", separated by tabs";
      return std::nullopt;
    }
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // reject a good row. The end pointer rejects text without digits and text such as "3a".
    errno = 0;
    char* end = nullptr;
    const long row = std::strtol(fields[2].c_str(), &end, 10);
    if (end == fields[2].c_str() || *end != '\0' || errno == ERANGE) {
      error = where + ": '" + fields[2] + "' is not a row number";
      return std::nullopt;
    }
    if (fields[1] == "training") {
      if (!place(ids.training, row, fields[0], where, error)) return std::nullopt;
      if (with_smiles) place_smiles(smiles_training, row, fields[3]);
    } else if (fields[1] == "test") {
      if (!place(ids.test, row, fields[0], where, error)) return std::nullopt;
      if (with_smiles) place_smiles(smiles_test, row, fields[3]);
    } else {
      error = where + ": the set must be training or test, not '" + fields[1] + "'";
      return std::nullopt;
    }
  }
  if (line_no == 0) {
    error = path + ": the file is empty";
    return std::nullopt;
  }
  if (!check_complete(ids.training, path, "training", error) ||
      !check_complete(ids.test, path, "test", error))
    return std::nullopt;
  if (with_smiles) {
    smiles_training.resize(ids.training.size());
    smiles_test.resize(ids.test.size());
    ids.training_smiles = std::move(smiles_training);
    ids.test_smiles = std::move(smiles_test);
  }
  return ids;
}

std::string data_set_stem(const std::string& data_set_path) {
  const std::size_t slash = data_set_path.find_last_of('/');
  const std::size_t dot = data_set_path.find_last_of('.');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // A dot counts only after the first character of the file name: in "a.b/OUT" the dot is at 1 and
  // the name starts at 4, so the path is kept whole.
  if (dot == std::string::npos || dot <= name_start) return data_set_path;
  return data_set_path.substr(0, dot);
}

std::string compound_ids_path_for(const std::string& data_set_path) {
  return data_set_stem(data_set_path) + ".compounds.tsv";
}

}  // namespace velkit
