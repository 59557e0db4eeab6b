// Runs of the real wochlauf binary that must neither do more than the user
// asked for nor give up on what it still can do: a request to confirm that
// carries another word still asks; an entry that removed its own directory
// leaves the later entries their drive. The date is set with libfaketime
// (Monday 4 March 2024), as in the whole-run tests beside this file.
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

// Run with the keyboard and both outputs as pipes, to its end.
struct Finished {
  int status = -1;
  std::string console;
  std::string errors;
};
Finished runToEnd(const testing::StartOptions& options) {
  testing::BinaryRun run;
  run.start(options);
  Finished result;
  result.status = run.finish(20s);
  result.console = run.output();
  result.errors = run.errors();
  return result;
}

const std::string kRemovesItsDirectory = "#!/bin/sh\nrm -rf \"$(pwd)\"\n";
const std::string kRemovesTheParent = "#!/bin/sh\nrm -rf \"$(dirname \"$(pwd)\")\"\n";
const std::string kWhere = "#!/bin/sh\npwd > \"$(dirname \"$0\")/where.txt\"\n";

// The first entry removes the directory it was started in; the second, on
// the same drive, still changes to its own and runs, and the run returns to
// its start.
TEST(SafeRuns, AnEntryThatRemovedItsDirectoryLeavesTheDriveToTheNext) {
  WOCHLAUF_NEED_FAKETIME();
  ScratchDir dir(/*enter=*/false);
  dir.mkdir("start");
  dir.mkdir("weg");
  dir.write("weg/aufraeumen.sh", kRemovesItsDirectory, true);
  dir.mkdir("andere");
  dir.write("andere/wo.sh", kWhere, true);
  dir.write("start/WOCHLAUF.PRG", "Mo 0.5 +" + dir.driveForm("weg") + "\\aufraeumen.sh\r\n" +
                                      "Mo 0.5 +" + dir.driveForm("andere") + "\\wo.sh\r\n");
  testing::StartOptions options = optionsIn(dir);
  options.directory = dir / "start";
  const Finished run = runToEnd(options);
  EXPECT_EQ(run.status, 0) << run.console << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(dir.exists("weg"));
  EXPECT_EQ(dir.read("andere/where.txt"), dir / "andere" + "\n");
  const Lines log = logLines(dir.read("start/WOCHLAUF.LOG"));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "ENDE");
}

// The entry removes the start directory itself: the return says so, once,
// and where the run ends instead.
TEST(SafeRuns, AStartDirectoryThatIsGoneIsReportedAtTheEnd) {
  WOCHLAUF_NEED_FAKETIME();
  ScratchDir dir(/*enter=*/false);
  dir.mkdir("start/unter");
  dir.write("start/unter/alles-weg.sh", kRemovesTheParent, true);
  dir.write("start/WOCHLAUF.PRG",
            "Mo 0.5 +" + dir.driveForm("start/unter") + "\\alles-weg.sh\r\n");
  testing::StartOptions options = optionsIn(dir);
  options.directory = dir / "start";
  const Finished run = runToEnd(options);
  EXPECT_EQ(run.status, 0) << run.console << run.errors;
  EXPECT_FALSE(dir.exists("start"));
  EXPECT_EQ(run.errors, "Ungueltiges Verzeichnis - " + dir.driveForm("start") +
                            ": Datei oder Verzeichnis nicht vorhanden\n"
                            "Rueckkehr in das Startverzeichnis " + dir.driveForm("start") +
                            " nicht moeglich; der Lauf endet in " + dir.driveForm() + ".\n");
}

}  // namespace
}  // namespace wochlauf::posix
