// The data set: descriptor names, the X matrix and the activities, as one value that the
// reader fills, the conditioning stages change and the strategies read. Also the data set
// file: the batch parameter block at its head, the data section, and the written form in
// which the program saves a data set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "names.h"
#include "scanner.h"

namespace velkor {

struct DataSet {
  NameList names;         // n names in column order
  std::vector<double> x;  // m x n descriptor values, row-major: compound i, descriptor j at i*n+j
  std::vector<double> y;  // m activities
  int m = 0;              // compounds
  int n = 0;              // descriptors
  std::string file_name;  // the file it was read from, for messages; empty when built in memory
  // The column each column had before delete_descriptor removed any (0-based, of the data set
  // as read or built); empty while none has been removed.
  std::vector<int> first_columns;

  // Column j's column before any removal.
  int first_column(int j) const {
    return first_columns.empty() ? j : first_columns[static_cast<std::size_t>(j)];
  }

  double value(int compound, int descriptor) const {
    return x[static_cast<std::size_t>(compound) * static_cast<std::size_t>(n) +
             static_cast<std::size_t>(descriptor)];
  }
};

// Deletes 0-based descriptor `column` from the X matrix and the name list and lowers n.
// 0, or -1 when the name list could not be changed (its message appended to `failure`).
int delete_descriptor(DataSet& data, int column, std::string& failure);

// The eight fields of the batch parameter block, with the values they hold when unread.
struct Parameters {
  int no_compounds = 0;
  int no_descriptors = 0;
  char algorithm = 'f';
  double max = -1.0;
  int use = 0;
  int remove = -1;
  double min = -1.0;
  int start_no = 1;
};

// Reads the parameter block field by field, printing each echo line to out, then
// "\nReading parameters OK ...\n". A field that is not a number is refused with a message
// naming it: false, and the run must end.
bool read_parameter_block(Scanner& in, const char* file_name, std::FILE* out, Parameters& params);
// The same, printing the echo lines only when `echo` is true (the refusals always).
bool read_parameter_block(Scanner& in, const char* file_name, std::FILE* out, Parameters& params,
                          bool echo);

// True when there is at least one compound and one descriptor; otherwise prints why not.
bool counts_usable(std::FILE* out, int m, int n);

// True when a file of the size of `file` can hold m compounds of n descriptors: every value
// (m x n descriptor values and m activities) takes at least two characters, a digit and the
// character behind it. Otherwise prints why not to out and returns false, so that counts the
// file cannot hold are refused before anything is allocated for them. Streams that are not
// regular files (pipes, terminals) have no size to compare with and pass.
bool counts_fit_file(std::FILE* file, const char* file_name, std::FILE* out, int m, int n);

// Reads the data section of m compounds and n descriptors (counts_usable, counts_fit_file) into
// data, which it sizes; file_name goes into data and the messages. false when the run must end
// (its message printed to out). A name count that differs from n is refused without a dialogue
// console; in the dialogue (dialogue not null) the console pauses and the reading goes on. NUL
// bytes and values that are not finite (NaN, infinities, numbers beyond the range of a double)
// are refused with the line, the compound and the descriptor. When the rows are laid out one
// per line except on some lines where a row runs on into the next one's line, one warning line
// names the first line whose count of values differs from n. When the section has been read
// and fingerprint is not null, it receives data_set_fingerprint(data), made during the read.
bool read_data_section(Scanner& in, const char* file_name, std::FILE* out, Console* dialogue, int m,
                       int n, DataSet& data, std::uint64_t* fingerprint = nullptr);

// Reads the data set file at path without any dialogue: with with_parameter_block, the
// parameter block (echoed to out) gives the counts and fills params; without it, the counts
// are taken from params.no_compounds and params.no_descriptors. Messages go to out; false
// after any of them.
bool read_data_file(const std::string& path, bool with_parameter_block, std::FILE* out,
                    Parameters& params, DataSet& data);

// Counts the descriptor names and compounds of a data section that comes without its counts
// (a test set, a saved data set): the names are those read_data_section reads (the words
// behind the 'X' up to the first that ends its line), the compounds the values before the
// 'Y' divided by the names. False after a message to out when the section has no 'X', ends
// in its names or holds no whole number of rows; in reads on from where it stands.
bool count_data_section(Scanner& in, const char* file_name, std::FILE* out, int& m, int& n);

// Reads the data set file at path whatever its head, as velkor -f reads it: when its first
// character (after a UTF-8 byte-order mark and white space) is not the 'X' of a data section,
// it begins with a parameter block, which gives the counts and goes into *block; otherwise
// the counts come from count_data_section and *block is empty. Messages go to out, and so
// does the block's echo when `echo` is true. false after any message.
bool read_data_set_file(const std::string& path, std::FILE* out, bool echo,
                        std::optional<Parameters>& block, DataSet& data);

// Appends the written form of a data set ("X", tab-separated names, m rows of n "%lf" values,
// "Y", m activities) to the file at path. 0; -1 when the file cannot be opened; -2 when a write
// failed, after the file has been cut back to what it held before. `reason`, when given,
// receives the system's wording of the failure.
int write_dataset(const char* path, const DataSet& data, std::string* reason = nullptr);

}  // namespace velkor
