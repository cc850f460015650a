/*
 * Writes the descriptor table as CSV, or joins it with activities into a data set and lists that
 * set's compounds. The join first picks the rows that have an activity and then judges the columns
 * on those rows alone. Ids, SMILES, activities and values are gathered in the same row order,
 * which is what lets the compound list number its rows by position.
 */
#include "structures/structure_output.h"

#include <cmath>
#include <utility>

namespace velkit {

namespace {

// A CSV field, quoted only when it holds a separator, a quote or a line end.
void put_csv_field(std::string* out, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    *out += field;
    return;
  }
  *out += '"';
  for (char c : field) {
    // A quote inside a quoted field is doubled, so a"b is written as "a""b".
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

// A field of the compound list: tabs and line ends would break its lines.
std::string tsv_field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::string structure_csv_text(const StructureTable& table,
                               const std::optional<std::string>& activity_name) {
  std::string text = "id,SMILES";
  if (activity_name) {
    text += ',';
    put_csv_field(&text, *activity_name);
  }
  for (const std::string& name : table.names) {
    text += ',';
    put_csv_field(&text, name);
  }
  text += '\n';
  for (const StructureRow& row : table.rows) {
    put_csv_field(&text, row.id);
    text += ',';
    put_csv_field(&text, row.smiles);
    if (activity_name) {
      text += ',';
      put_csv_field(&text, row.activity_text);
    }
    for (double value : row.values) {
      text += ',';
      // The comma is already written, so a value that is not finite leaves an empty cell and later
      // columns stay in place.
      if (std::isfinite(value)) text += format_value(value);
    }
    text += '\n';
  }
  return text;
}

StructureDataSet structure_data_set(const StructureTable& table,
                                    const std::optional<std::map<std::string, double>>& activities,
                                    const std::string& where_word) {
  StructureDataSet set;
  std::vector<const StructureRow*> rows;
  std::vector<double> activities_kept;
  for (const StructureRow& row : table.rows) {
    const std::string where = row.id + " (" + where_word + " " + std::to_string(row.where) + ")";
    if (activities) {
      // When a map is given it alone decides, and the row's own activity is not used. Rows sharing
      // an id all get the same activity.
      const auto found = activities->find(row.id);
      if (found == activities->end()) {
        set.without_activity.push_back(where + ": not in the activity table");
        continue;
      }
      activities_kept.push_back(found->second);
    } else if (row.activity) {
      activities_kept.push_back(*row.activity);
    } else {
      set.without_activity.push_back(
          where + (row.activity_text.empty()
                       ? std::string(": no activity")
                       : ": the activity '" + row.activity_text + "' is not a number"));
      continue;
    }
    rows.push_back(&row);
    set.ids.push_back(row.id);
    set.smiles.push_back(row.smiles);
  }
  std::vector<std::size_t> kept;
  std::vector<std::string> names;
  for (std::size_t j = 0; j < table.names.size(); ++j) {
    bool finite = true;
    bool constant = true;
    for (const StructureRow* row : rows) {
      finite = finite && std::isfinite(row->values[j]);
      // Compared with the first kept row only, which is enough for equality. A column that varies
      // only in rows left out above counts as constant, and with a single kept row each finite
      // column does.
      constant = constant && row->values[j] == rows.front()->values[j];
    }
    if (!finite) {
      set.dropped.push_back(table.names[j] + " (not a number for some compound)");
    } else if (constant && !rows.empty()) {
      set.dropped.push_back(table.names[j] + " (constant)");
    } else {
      kept.push_back(j);
      names.push_back(table.names[j]);
    }
  }
  std::vector<double> values;
  // Values go in row by row: with three kept columns, the second row starts at index 3. The order
  // of `kept` matches that of `names`.
  for (const StructureRow* row : rows)
    for (std::size_t j : kept) values.push_back(row->values[j]);
  set.data = make_data_set(names, std::move(values), std::move(activities_kept));
  return set;
}

std::string structure_compounds_text(const StructureDataSet& set) {
  std::string text = "id\tset\trow\tsmiles\n";
  for (std::size_t i = 0; i < set.ids.size(); ++i) {
    // Row numbers start at 1 and follow the order in which structure_data_set kept the rows, not
    // the lines of the input file.
    text += tsv_field(set.ids[i]) + "\ttraining\t" + std::to_string(i + 1) + "\t" +
            tsv_field(set.smiles[i]) + "\n";
  }
  return text;
}

}  // namespace velkit
