/*
 * Checks the paths of a run and replaces files by renaming a finished temporary file onto them.
 * RunFiles compares Identity values, so files are told apart by what they are and not by spelling.
 * AtomicFile keeps its first failure in error_ from the constructor on, and commit() either
 * reports it or flushes, closes and renames. A non-empty temporary_ means that a file is still to
 * be removed, which the destructor relies on. The whole-file functions are built on AtomicFile.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace velkit {

namespace {

std::string in_quotes(const std::string& path) { return "'" + path + "'"; }

// What a file that is not a regular one is, for messages.
std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO (a pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// A file's identity. An existing file is its device and inode; a name that does not exist yet
// is its folder's device and inode with the last name, or, without a folder, the absolute path.
struct Identity {
  // Part of the comparison, so a name that is still free cannot equal an existing file in the same
  // folder.
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;

  bool operator==(const Identity&) const = default;
};

Identity identity_of(const std::string& path) {
  Identity id;
  struct stat st {};
  // stat follows links, so a link and the file it leads to get one identity. The name stays empty
  // here, which lets two hard links with different names compare equal.
  if (::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
  }
  const std::filesystem::path p(path);
  const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : ".";
  // For a new file "x.txt" and "./x.txt" both end as the current folder's device and inode with
  // the name "x.txt", so they are equal.
  if (::stat(folder.c_str(), &st) == 0) {
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.name = p.filename().string();
    return id;
  }
  std::error_code ignored;
  // The folder does not exist either, which leaves only the path's text to compare: the part that
  // exists is resolved and the rest normalised.
  id.name = std::filesystem::weakly_canonical(std::filesystem::absolute(p, ignored), ignored)
                .lexically_normal()
                .string();
  return id;
}

// The permissions of a new output: those open() gives a file made with 0666 under the umask.
mode_t new_file_mode() {
  // The umask can only be read by setting it, and it belongs to the whole process, so this is done
  // once and the result kept. A umask of 022 gives 0644; a later change of the umask is not seen.
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

bool check_output_target(const std::string& path, std::string& error) {
  struct stat st {};
  if (path.empty()) {
    error = "an output has an empty name";
    return false;
  }
  // A path that stat cannot reach passes, because an output is often new; a missing folder shows
  // up when the temporary file is made.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  error = "the output " + in_quotes(path) + " exists and is " + kind_of(st.st_mode) +
          "; velkit writes only regular files";
  return false;
}

bool check_input_file(const std::string& path, const std::string& what, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Saved at once, since building the message may change errno.
    const int failure = errno;
    if (failure == ENOENT)
      error = what + " " + in_quotes(path) + " does not exist";
    else
      error = "can not read " + what + " " + in_quotes(path) + ": " + std::strerror(failure);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = what + " " + in_quotes(path) + " is " + kind_of(st.st_mode) +
            (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)
                 ? ", not a regular file; save it to a file first"
                 : ", not a regular file");
    return false;
  }
  // stat succeeds on a file without read permission, so only opening it tells. The regular-file
  // test comes first because opening a FIFO for reading would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "can not read " + what + " " + in_quotes(path) + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

void RunFiles::add_input(const std::string& path, const std::string& what) {
  inputs_.push_back({path, what});
}

void RunFiles::add_output(const std::string& path) { outputs_.push_back(path); }

bool RunFiles::check(std::string& error) const {
  // outputs[i] is the identity of outputs_[i]; the loops below use one index for both.
  std::vector<Identity> outputs;
  for (const std::string& output : outputs_) {
    if (!check_output_target(output, error)) return false;
    outputs.push_back(identity_of(output));
  }
  for (const Input& input : inputs_) {
    const Identity in = identity_of(input.path);
    if (!in.exists) continue;  // reading it fails on its own, with its own message
    for (std::size_t o = 0; o < outputs_.size(); ++o)
      if (outputs[o] == in) {
        error = "the output " + in_quotes(outputs_[o]) + " is " + input.what + " " +
                in_quotes(input.path) + "; velkit never writes over an input: name another output";
        return false;
      }
  }
  for (std::size_t a = 0; a < outputs_.size(); ++a)
    for (std::size_t b = a + 1; b < outputs_.size(); ++b)
      if (outputs[a] == outputs[b]) {
        error = "the outputs " + in_quotes(outputs_[a]) + " and " + in_quotes(outputs_[b]) +
                " are one file: name two different files";
        return false;
      }
  return true;
}

AtomicFile::AtomicFile(const std::string& path) : path_(path), target_(path) {
  // After a refusal stream_ is null and temporary_ empty: commit() reports error_ and the
  // destructor has nothing to do.
  if (!check_output_target(path, error_)) return;
  struct stat st {};
  std::error_code failed;
  // A rename onto a link would replace the link itself, so the file it leads to becomes the
  // target, and the temporary file goes into that file's folder.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    const std::filesystem::path resolved = std::filesystem::canonical(path, failed);
    if (!failed) target_ = resolved.string();
  }
  const std::filesystem::path target(target_);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  // A short enough temporary name for any target name the system allows.
  const std::string base = target.filename().string().substr(0, 200);
  // It must be in the target's folder, since rename does not work across file systems. The longest
  // name is 1 + 200 + 7 = 208 bytes.
  temporary_ = folder + "/." + base + ".XXXXXX";
  // mkstemp overwrites the X's in place, so temporary_ then holds the real name.
  const int fd = ::mkstemp(temporary_.data());
  if (fd < 0) {
    // No file was made, so the destructor must not try to remove one.
    temporary_.clear();
    fail(std::strerror(errno));
    return;
  }
  ::fchmod(fd, new_file_mode());
  // On success the stream owns fd and fclose closes it; only on failure is fd closed by hand.
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    fail(std::strerror(errno));
    ::close(fd);
  }
}

AtomicFile::~AtomicFile() {
  if (stream_) std::fclose(stream_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFile::fail(const std::string& why) {
  // The first reason is kept, and later failures do not hide it.
  if (error_.empty()) error_ = "can not write " + in_quotes(path_) + ": " + why;
}

bool AtomicFile::commit(std::string& error) {
  if (error_.empty()) {
    // An earlier fwrite may have set the stream's error although this flush succeeds; errno then
    // stays 0 and the general message is used instead of an unrelated reason.
    errno = 0;
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    const int write_error = errno;
    const bool closed = std::fclose(stream_) == 0;
    const int close_error = errno;
    // fclose ends the stream even when it fails, so the destructor must not close it again.
    stream_ = nullptr;
    if (!written || !closed) {
      const int failure = !written ? write_error : close_error;
      fail(failure ? std::strerror(failure) : "a write has failed");
    } else if (check_output_target(target_, error_)) {
      // The target may have been replaced by something else while the file was written.
      if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(std::strerror(errno));
      else
        temporary_.clear();
    }
  }
  if (error_.empty()) return true;
  error = error_;
  return false;
}

bool write_whole_file(const std::string& path, std::string_view text, std::string& error) {
  AtomicFile file(path);
  // A short write leaves the stream's error set, which commit() reports.
  if (file.stream()) std::fwrite(text.data(), 1, text.size(), file.stream());
  return file.commit(error);
}

bool write_whole_files(const std::vector<OutputText>& files, std::string& error) {
  // AtomicFile can be neither copied nor moved, hence the pointers. An early return destroys them
  // all, which removes the temporary files not yet renamed.
  std::vector<std::unique_ptr<AtomicFile>> written;
  for (const OutputText& file : files) {
    written.push_back(std::make_unique<AtomicFile>(file.path));
    std::FILE* stream = written.back()->stream();
    // With a null stream commit() cannot succeed; it is called for the constructor's reason.
    if (!stream) return written.back()->commit(error);
    std::fwrite(file.text.data(), 1, file.text.size(), stream);
    errno = 0;
    // Flushing now brings out a full disk before the first rename, while every older file is still
    // in place.
    if (std::fflush(stream) != 0 || std::ferror(stream)) {
      error = "can not write '" + file.path +
              "': " + (errno ? std::strerror(errno) : "a write has failed");
      return false;
    }
  }
  for (const std::unique_ptr<AtomicFile>& file : written)
    if (!file->commit(error)) return false;
  return true;
}

// Also false when either path does not exist, even if both are spelled the same.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace velkit
