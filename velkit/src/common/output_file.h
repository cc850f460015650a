// How velkit writes its files. Every output of every subcommand goes through this one writer:
//
// - A file is written whole or not at all. AtomicFile writes under a unique temporary name
//   beside the target (made by mkstemp, so two runs writing one target at once never share it)
//   and renames it onto the target at commit(); the last rename wins with a whole file. A run
//   that fails before commit() removes its temporary file and leaves the older output as it was.
// - An output is always a regular file. A target that exists and is anything else (a device
//   such as /dev/null, a FIFO, a folder) is refused, naming it. A symbolic link to a regular
//   file stays a link: the file it leads to is replaced.
// - An output is never one of the run's inputs, nor another of its outputs. RunFiles collects
//   a run's inputs and outputs and tells them apart by file identity (device and inode; for an
//   output that does not exist yet, its folder's identity and its name), so links, "./" and
//   other spellings of one file are caught. A command checks its RunFiles before it writes
//   anything.
//
// Errors are returned as text naming the file, empty when all went well.
//
//   RunFiles files;
//   files.add_input(table_path, "the table");
//   files.add_output(output_path);
//   if (std::string problem = files.problem(); !problem.empty()) return problem;
//   if (std::string problem = write_whole_file(output_path, text); !problem.empty()) ...
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkit {

// Why `path` cannot be an output: it exists and is not a regular file. Empty when it can.
std::string output_target_problem(const std::string& path);

// Why `path` cannot be read as an input file: it does not exist, is a folder, a FIFO or another
// special file, or cannot be read. Empty when it can. `what` names it in the message
// ("the table"); the message then reads "the table 'x.csv' is a folder".
std::string input_file_problem(const std::string& path, const std::string& what);

// The files one run reads and writes.
class RunFiles {
 public:
  // `what` names the input in messages ("the table", "the test id list").
  void add_input(const std::string& path, const std::string& what);
  void add_output(const std::string& path);

  // The first of these problems, in words that name the files; empty when there is none: an
  // output that exists and is not a regular file, an output that is one of the inputs, two
  // outputs that are one file.
  std::string problem() const;

 private:
  struct Input {
    std::string path;
    std::string what;
  };
  std::vector<Input> inputs_;
  std::vector<std::string> outputs_;
};

// An output file being written. Write to stream(), then commit(); an AtomicFile that ends
// without a successful commit() removes its temporary file.
class AtomicFile {
 public:
  // Makes the temporary file beside `path`; when that fails, stream() is null and commit()
  // returns the reason.
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  std::FILE* stream() const { return stream_; }

  // Closes the temporary file and renames it onto the target. Empty on success, else the
  // reason naming the target ("can not write 'x.txt': No space left on device").
  std::string commit();

 private:
  std::string fail(const std::string& why);

  std::string path_;    // the target as named
  std::string target_;  // where the file goes: the target, or the file a link to it leads to
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  std::string error_;
};

// Writes `text` as the whole content of `path` through an AtomicFile.
std::string write_whole_file(const std::string& path, std::string_view text);

// One file of a set written together.
struct OutputText {
  std::string path;
  std::string text;
};

// Writes a set of files that belong together: each one under its temporary name first, and
// only when all of them are written whole are they renamed into place, in order. A write that
// fails leaves every older file as it was. Check the paths with RunFiles first.
std::string write_whole_files(const std::vector<OutputText>& files);

// True when both paths name one existing file (also through links or another spelling).
bool same_file(const std::string& a, const std::string& b);

}  // namespace velkit
