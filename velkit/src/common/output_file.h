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
// A function that can fail returns false and puts the reason, naming the file, in `error`.
//
//   RunFiles files;
//   files.add_input(table_path, "the table");
//   files.add_output(output_path);
//   if (!files.check(error) || !write_whole_file(output_path, text, error)) return false;
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkit {

// False when `path` cannot be an output: it exists and is not a regular file.
bool check_output_target(const std::string& path, std::string& error);

// False when `path` cannot be read as an input file: it does not exist, is a folder, a FIFO or
// another special file, or cannot be read. `what` names it in the message ("the table"); the
// message then reads "the table 'x.csv' is a folder".
bool check_input_file(const std::string& path, const std::string& what, std::string& error);

// The files one run reads and writes.
class RunFiles {
 public:
  // `what` names the input in messages ("the table", "the test id list").
  void add_input(const std::string& path, const std::string& what);
  void add_output(const std::string& path);

  // False on the first of these problems, with `error` naming the files: an output that exists
  // and is not a regular file, an output that is one of the inputs, two outputs that are one
  // file.
  bool check(std::string& error) const;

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
  // gives the reason.
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  std::FILE* stream() const { return stream_; }

  // Closes the temporary file and renames it onto the target. False when that fails, with the
  // reason naming the target in `error` ("can not write 'x.txt': No space left on device").
  bool commit(std::string& error);

 private:
  void fail(const std::string& why);

  std::string path_;    // the target as named
  std::string target_;  // where the file goes: the target, or the file a link to it leads to
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  std::string error_;
};

// Writes `text` as the whole content of `path` through an AtomicFile.
bool write_whole_file(const std::string& path, std::string_view text, std::string& error);

// One file of a set written together.
struct OutputText {
  std::string path;
  std::string text;
};

// Writes a set of files that belong together: each one under its temporary name first, and
// only when all of them are written whole are they renamed into place, in order. A write that
// fails leaves every older file as it was. Check the paths with RunFiles first.
bool write_whole_files(const std::vector<OutputText>& files, std::string& error);

// True when both paths name one existing file (also through links or another spelling).
bool same_file(const std::string& a, const std::string& b);

}  // namespace velkit
