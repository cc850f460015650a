// Files written whole or not at all: under a unique temporary name beside the target, made by
// mkstemp so that two runs writing one target at once never share it, and renamed onto the
// target at the end; the last rename wins with a whole file. A write that fails removes the
// temporary file and leaves an older target as it was.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace velkor {

// Writes `name` with `write`, which gets the temporary file's stream and returns false when it
// could not write everything. False when anything failed; `error` then holds the system's
// wording of the first failure, or "a write failed".
bool write_whole_file(const std::string& name, const std::function<bool(std::FILE*)>& write,
                      std::string& error);

}  // namespace velkor
