// Runs of the real wochlauf binary that must not do more than the user asked
// for: a request to confirm that carries another word still asks. The date is
// set with libfaketime (Monday 4 March 2024), as in the whole-run tests beside
// this file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "support/posix/binary_run.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kPrompt =
    "Obiges Programm starten (p), \xc3\xbc" "bergehen (u), WOCHLAUF abbrechen (a)";

// The run log's lines without their time stamps.
Lines logLines(const std::string& bytes) {
  Lines lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (line.size() >= 20 && line.compare(0, 11, "03-04-2024 ") == 0) line.erase(0, 20);
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

testing::StartOptions optionsIn(const ScratchDir& dir, std::vector<std::string> args = {}) {
  testing::StartOptions options;
  options.directory = dir.path();
  options.args = std::move(args);
  options.keyboard = testing::Keyboard::Pipe;
  return options;
}

// Each spelling of the switch with another word after it: the words after
// the switch are reported, and every entry is still asked for.
TEST(SafeRuns, TheSwitchWithMoreWordsStillAsks) {
  WOCHLAUF_NEED_FAKETIME();
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"/p", "x"}, "Die Uebergabe x ist nicht bekannt.\n"},
      {{"-P", "/X", "y"}, "Die Uebergabe /x y ist nicht bekannt.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir(/*enter=*/false);
    dir.write("WOCHLAUF.PRG", "Mo 5 echo eins > eins.txt\r\nMo 5 echo zwei > zwei.txt\r\n");
    testing::BinaryRun run;
    run.start(optionsIn(dir, c.args));
    ASSERT_TRUE(run.waitFor(c.message + std::string("\nEs ist heute"))) << run.output();
    ASSERT_TRUE(run.waitFor("echo eins > eins.txt\n" + kPrompt + "\n")) << run.output();
    run.typeAtPrompt("u");
    ASSERT_TRUE(run.waitFor("echo zwei > zwei.txt\n" + kPrompt + "\n")) << run.output();
    run.typeAtPrompt("a");
    EXPECT_EQ(run.finish(), 0) << run.output() << run.errors();
    EXPECT_FALSE(dir.exists("eins.txt"));
    EXPECT_FALSE(dir.exists("zwei.txt"));
    EXPECT_EQ(logLines(dir.read("WOCHLAUF.LOG")),
              (Lines{"START 1.05", "C:", dir.driveForm(), "Mo 2024-03-04",
                     "  1 $echo eins > eins.txt$u"}));
  }
}

}  // namespace
}  // namespace wochlauf::posix
