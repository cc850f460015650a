// velkit heavy on a terminal (a pseudo-terminal made by script(1)): its own progress line is
// the only one, the shards report through their progress descriptor alone, and the run ends
// with the count of combinations searched.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "test_support.h"

namespace {

using velkit_test::occurrences;
using velkit_test::read_whole_file;
using velkit_test::shell_quoted;

// 30 compounds, 90 descriptors of a fixed pseudo-random sequence, a heavy search of 6: 623
// million combinations, over a second in one process (its line shows every half second).
std::string heavy_data_set() {
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  std::string text = "30\n90h\n0.99\n6\n0\n0.8\n1\nX\n";
  for (int j = 1; j <= 90; ++j) text += (j > 1 ? "\td" : "d") + std::to_string(j);
  text += "\n";
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 90; ++j) text += (j > 0 ? "\t" : "") + std::to_string(next());
    text += "\n";
  }
  text += "Y\n";
  for (int i = 0; i < 30; ++i) text += std::to_string(next()) + "\n";
  return text;
}

// The command run on a pseudo-terminal; what the terminal showed.
std::string on_terminal(const std::string& command) {
  return velkit_test::run_command("script -qfec " + shell_quoted(command) + " /dev/null").output;
}

class HeavyTerminal : public velkit_test::FolderTest {};

TEST_F(HeavyTerminal, OneProgressLineAndTheCountOfCombinations) {
  if (velkit_test::run_command("script -qec true /dev/null").status != 0)
    GTEST_SKIP() << "no script(1) to make a pseudo-terminal";
  const std::string data = (dir_ / "data.txt").string();
  velkit_test::write_whole_file(data, heavy_data_set());

  // velkor alone on a terminal shows its line; told to report to a descriptor, it leaves the
  // terminal alone and writes its "done total" lines there.
  const std::string feed = (dir_ / "feed.txt").string();
  const std::string alone = on_terminal(std::string(VELKOR_BIN) + " -f " + shell_quoted(data) +
                                        " " + shell_quoted((dir_ / "one.vkr").string()));
  EXPECT_NE(alone.find("heavy search: "), std::string::npos) << alone;
  const std::string fed =
      on_terminal("VELKOR_PROGRESS_FD=3 " + std::string(VELKOR_BIN) + " -f " + shell_quoted(data) +
                  " " + shell_quoted((dir_ / "fed.vkr").string()) + " 3>" + shell_quoted(feed));
  EXPECT_EQ(fed.find("heavy search"), std::string::npos) << fed;
  EXPECT_NE(read_whole_file(feed).find(" 622614630\n"), std::string::npos) << read_whole_file(feed);

  const std::string shown =
      on_terminal(std::string(VELKIT_BIN) + " heavy --jobs 4 --shards 4 " + shell_quoted(data) +
                  " " + shell_quoted((dir_ / "four.vkr").string()));
  EXPECT_EQ(read_whole_file((dir_ / "four.vkr").string()),
            read_whole_file((dir_ / "one.vkr").string()));
  // Every progress line on the terminal is velkit's, which counts the shards.
  EXPECT_GE(occurrences(shown, "heavy search: "), 1u) << shown;
  EXPECT_EQ(occurrences(shown, "heavy search: "), occurrences(shown, " shards done, ")) << shown;
  // (The shards may have been split as jobs became free, which the line then says too.)
  EXPECT_NE(shown.find("\r\033[Kvelkit heavy: 622614630 combinations searched in 4 shards"),
            std::string::npos)
      << shown;
}

}  // namespace
