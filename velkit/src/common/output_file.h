// Writing a whole output file so that it is either complete or left as it was, and telling an
// output that would overwrite an input.
#pragma once

#include <string>

namespace velkit {

// Writes `text` under a temporary name beside `path` and renames it onto `path`. False, with
// `error` naming the file, when any step fails; the temporary file is then removed.
bool write_whole_file(const std::string& path, const std::string& text, std::string& error);

// True when both paths name one existing file (also through links or another spelling).
bool same_file(const std::string& a, const std::string& b);

}  // namespace velkit
