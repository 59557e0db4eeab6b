// Runs of the real wochlauf binary that must neither do more than the user
// asked for nor give up on what it still can do: a schedule that others can
// change runs nothing of theirs; a request to confirm that carries another
// word still asks; an entry that removed its own directory leaves the later
// entries their drive. The date is set with libfaketime
// (Monday 4 March 2024), as in the whole-run tests beside this file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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


testing::StartOptions optionsIn(const ScratchDir& dir, std::vector<std::string> args = {}) {
  testing::StartOptions options;
  options.directory = dir.path();
  options.args = std::move(args);
  options.keyboard = testing::Keyboard::Pipe;
  return options;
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

std::string accountName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

std::set<std::string> namesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// The schedule in plan/ of a scratch directory, and what is changed about
// it. Its one entry would leave a file behind.
struct TrustCase {
  const char* name;
  std::function<void(const ScratchDir&)> change;
  bool refused;
  std::string errors;  // "{user}", "{plan}" stand for the user and the directory
  bool needsRoot = false;
};

std::string filled(std::string text, const ScratchDir& dir) {
  const std::pair<std::string, std::string> fields[] = {{"{user}", accountName(geteuid())},
                                                        {"{nobody}", accountName(65534)},
                                                        {"{plan}", dir / "plan"}};
  for (const auto& [field, value] : fields)
    for (auto at = text.find(field); at != std::string::npos; at = text.find(field, at))
      text.replace(at, field.size(), value);
  return text;
}

// A schedule that others can change starts nothing and touches no file, not
// even the probe's; the checker calls the same an error. One that only its
// user can change, in a sticky directory as /tmp is, runs.
TEST(SafeRuns, AScheduleOthersCanChangeRunsNothing) {
  WOCHLAUF_NEED_FAKETIME();
  const std::string refusal = "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: ";
  const TrustCase cases[] = {
      {"a file anybody may write",
       [](const ScratchDir& d) { chmod((d / "plan/WOCHLAUF.PRG").c_str(), 0666); }, true,
       refusal + "andere Benutzer koennen sie aendern (Eigentuemer {user}, Rechte -rw-rw-rw-); "
                 "es wurde nichts gestartet.\nAbhilfe: chmod go-w WOCHLAUF.PRG\n"},
      {"a file its group may write",
       [](const ScratchDir& d) { chmod((d / "plan/WOCHLAUF.PRG").c_str(), 0620); }, true,
       refusal + "andere Benutzer koennen sie aendern (Eigentuemer {user}, Rechte -rw--w----); "
                 "es wurde nichts gestartet.\nAbhilfe: chmod go-w WOCHLAUF.PRG\n"},
      {"a directory anybody may write, without the sticky bit",
       [](const ScratchDir& d) { chmod((d / "plan").c_str(), 0777); }, true,
       refusal + "andere Benutzer koennen sie im Verzeichnis {plan} ersetzen (Eigentuemer "
                 "{user}, Rechte drwxrwxrwx); es wurde nichts gestartet.\n"
                 "Abhilfe: chmod go-w {plan} (oder chmod +t {plan})\n"},
      {"a file of another user",
       [](const ScratchDir& d) { chown((d / "plan/WOCHLAUF.PRG").c_str(), 65534, 65534); },
       true,
       refusal + "sie gehoert einem anderen Benutzer (Eigentuemer {nobody}, Rechte "
                 "-rw-r--r--); es wurde nichts gestartet.\nAbhilfe: chown {user} WOCHLAUF.PRG\n",
       true},
      {"a sticky directory anybody may write",
       [](const ScratchDir& d) { chmod((d / "plan").c_str(), 01777); }, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;  // only root can give a file away
    ScratchDir dir(/*enter=*/false);
    dir.mkdir("plan");
    chmod((dir / "plan").c_str(), 0755);
    dir.write("plan/WOCHLAUF.PRG", "Mo 0.1 echo gelaufen > gelaufen.txt\r\n");
    c.change(dir);
    testing::StartOptions options = optionsIn(dir);
    options.directory = dir / "plan";
    const Finished run = runToEnd(options);
    EXPECT_EQ(run.status, c.refused ? 1 : 0) << run.console << run.errors;
    EXPECT_EQ(run.errors, filled(c.errors, dir));
    EXPECT_EQ(run.console.find("Verzeichnis:") == std::string::npos, c.refused) << run.console;
    const std::set<std::string> after = namesIn(dir / "plan");
    if (c.refused) {
      EXPECT_EQ(after, std::set<std::string>{"WOCHLAUF.PRG"});
    } else {
      EXPECT_EQ(after, (std::set<std::string>{"WOCHLAUF.PRG", "WOCHLAUF.LOG", "gelaufen.txt"}));
    }

    options.binary = WOCHLAUF_PRUEFEN_BINARY;
    options.fakeTime = false;
    const Finished check = runToEnd(options);
    EXPECT_EQ(check.status, c.refused ? 1 : 0) << check.console << check.errors;
    if (c.refused) {
      const std::string said = filled(c.errors, dir);
      // The same words; the checker spells them with real umlauts.
      std::string problem = said.substr(0, said.find("; es wurde nichts gestartet."));
      for (const auto& [ascii, umlauts] :
           std::initializer_list<std::pair<std::string, std::string>>{
               {"ausgefuehrt", "ausgeführt"}, {"koennen", "können"}, {"aendern", "ändern"},
               {"Eigentuemer", "Eigentümer"}, {"gehoert", "gehört"}})
        if (const auto at = problem.find(ascii); at != std::string::npos)
          problem.replace(at, ascii.size(), umlauts);
      const std::string remedy = said.substr(said.find("Abhilfe: "));
      EXPECT_NE(check.console.find("WOCHLAUF.PRG: Fehler: " + problem + ". " +
                                   remedy.substr(0, remedy.size() - 1) + "\n"),
                std::string::npos)
          << check.console;
    }
  }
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
    EXPECT_EQ(testing::logLinesWithoutStamps(dir.read("WOCHLAUF.LOG")),
              (Lines{"START 1.05", "C:", dir.driveForm(), "Mo 2024-03-04",
                     "  1 $echo eins > eins.txt$u"}));
  }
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
  const Lines log = testing::logLinesWithoutStamps(dir.read("start/WOCHLAUF.LOG"));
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
