// Files written whole or not at all, under a temporary name of their own: the target gets all
// of the text or keeps what it held, no temporary file stays behind, and a file that happens to
// carry a fixed temporary name (another run's, or anything else) is never touched.
#include "whole_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "test_support.h"

namespace {

std::set<std::string> folder_entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(d);
  return names;
}

bool puts_text(std::FILE* out, const char* text) { return std::fputs(text, out) >= 0; }

TEST(WriteWholeFile, WritesAllOrLeavesTheOlderFileAndNoTemporaryFile) {
  struct Case {
    const char* what;
    bool target_is_folder;  // the rename onto the target fails
    bool write_succeeds;
    bool expect_ok;
  };
  for (const Case& c :
       {Case{"a whole write", false, true, true}, Case{"a write that fails", false, false, false},
        Case{"a target that is a folder", true, true, false}}) {
    SCOPED_TRACE(c.what);
    const std::string dir = velkor_test::scratch_dir(std::string("whole_file_") +
                                                     (c.target_is_folder ? "folder" : "file") +
                                                     (c.write_succeeds ? "_ok" : "_fails"));
    const std::string target = dir + "/out.txt";
    if (c.target_is_folder) {
      ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    } else {
      velkor_test::write_file(target, "older\n");
    }
    // A folder under the fixed name an earlier writer used must not get in the way.
    ASSERT_EQ(::mkdir((target + ".part").c_str(), 0755), 0);
    const std::set<std::string> before = folder_entries(dir);

    std::string error;
    const bool ok = velkor::write_whole_file(
        target, [&](std::FILE* out) { return puts_text(out, "new\n") && c.write_succeeds; }, error);
    EXPECT_EQ(ok, c.expect_ok);
    EXPECT_EQ(error.empty(), c.expect_ok) << error;
    EXPECT_EQ(folder_entries(dir), before);
    if (!c.target_is_folder) {
      EXPECT_EQ(velkor_test::read_file(target), c.expect_ok ? "new\n" : "older\n");
    }
  }
}

TEST(WriteWholeFile, ShardSidecarIsWrittenBesideAFileUnderTheOldFixedTemporaryName) {
  const std::string dir = velkor_test::scratch_dir("whole_file_shard");
  const std::string text = velkor_test::read_file(std::string(VELKOR_EXAMPLES) + "/phenols.txt");
  velkor_test::write_file(dir + "/set.txt",
                          "16\n6h\n0.8\n2\n1\n0.5\n1\n" + text.substr(text.find("X ")));
  // Another run's temporary file under the fixed name: a folder, which a fixed-name writer
  // could not open, and which must be left as it is.
  ASSERT_EQ(::mkdir((dir + "/set.vkr.shard.part").c_str(), 0755), 0);
  const std::string command =
      "cd " + dir + " && VELKOR_SHARD=1/2 " VELKOR_BIN " -f set.txt set.vkr </dev/null >out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << velkor_test::read_file(dir + "/out.txt");
  EXPECT_EQ(velkor_test::read_file(dir + "/set.vkr.shard").rfind("velkor-shard", 0), 0u);
  EXPECT_EQ(folder_entries(dir),
            (std::set<std::string>{"out.txt", "set.txt", "set.vkr", "set.vkr.models",
                                   "set.vkr.shard", "set.vkr.shard.part"}));
}

}  // namespace
