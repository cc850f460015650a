#include "descriptors/descriptors_write.h"

#include <csv.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "common/compound_ids.h"
#include "common/output_file.h"

namespace velkit {

namespace {

// Runs `body` on the output file `path` and puts it in place whole; a failed write is reported.
bool write_file(const std::string& path, const std::function<void(std::FILE*)>& body,
                std::string& error) {
  AtomicFile file(path);
  if (file.stream()) body(file.stream());
  return file.commit(error);
}

// A CSV field, quoted only when it holds a separator, a quote or a line end.
void put_csv_field(std::FILE* file, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    std::fputs(field.c_str(), file);
  } else {
    csv_fwrite(file, field.data(), field.size());
  }
}

}  // namespace

bool write_descriptor_csv(const std::string& path, const DescriptorTable& table,
                          std::string& error) {
  return write_file(
      path,
      [&](std::FILE* file) {
        std::fputs("id", file);
        for (const std::string& column : table.columns) {
          std::fputc(',', file);
          put_csv_field(file, column);
        }
        std::fputc('\n', file);
        for (const DescriptorRow& row : table.rows) {
          put_csv_field(file, row.id);
          for (double value : row.values) std::fprintf(file, ",%s", format_value(value).c_str());
          std::fputc('\n', file);
        }
      },
      error);
}

bool write_velkor_data_set(const std::string& path, const std::vector<std::string>& names,
                           const JoinedSet& joined, const std::optional<velkor::Parameters>& block,
                           std::string& error) {
  std::vector<double> values;
  for (const DescriptorRow* row : joined.rows) {
    values.insert(values.end(), row->values.begin(), row->values.end());
  }
  return write_dataset_file(path, make_data_set(names, std::move(values), joined.activities), block,
                            error);
}

bool write_compound_list(const std::string& path, const JoinedSet& joined, std::string& error) {
  return write_file(
      path,
      [&](std::FILE* file) {
        std::fputs("id\tset\trow\tlog\n", file);
        std::size_t row_number = 0;
        for (const DescriptorRow* row : joined.rows) {
          std::fprintf(file, "%s\ttraining\t%zu\t%s\n", row->id.c_str(), ++row_number,
                       row->log.c_str());
        }
        std::fputs(fingerprint_line("training", joined.activities).c_str(), file);
      },
      error);
}

}  // namespace velkit
