// Whole runs against the scripted host: schedule bytes and scripts in,
// console transcript, commands and run log bytes out.
#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "build_info.h"
#include "schedule/crlf_line_reader.h"
#include "support/scripted_host.h"

namespace wochlauf {
namespace {

using testing::kConfirmationPrompt;
using testing::kCountdownHint;
using testing::kKeyPrompt;
using testing::kWorkedExampleSchedule;
using testing::ScriptedHost;

const std::string kBanner =
    std::string("WOCHLAUF - Programme nach Wochentag starten.\n") +
    build_info::kMakerNotice + "Version 1.05 vom 13. April 2004.\n" +
    "Siehe auch " + build_info::kWebAddress + "\n";

const std::string kStopLine =
    "STOP in Zeile Keine Zeilennummer in Modul WOCHLAUF an Adresse ";

// The scripted host with a few more ways to look in on a run: interruption
// requests that arrive at moments no clock reading marks, and the number of
// files still open when the key prompt appears.
class WatchedHost : public ScriptedHost {
 public:
  bool breakWhenScheduleOpened = false;
  bool breakAtScheduleEnd = false;
  long openAtKeyPrompt = -1;  // -1: no key prompt

  FileId openForReading(const std::string& name) override {
    const FileId file = ScriptedHost::openForReading(name);
    if (name == "WOCHLAUF.PRG") {
      schedule_ = file;
      if (std::exchange(breakWhenScheduleOpened, false)) breakAt(now);
    }
    return file;
  }
  // The request arrives during this read of the schedule (0: never).
  int breakDuringScheduleRead = 0;
  int scheduleReads = 0;

  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    const std::size_t got = ScriptedHost::readBytes(file, buffer, capacity);
    if (file == schedule_ && ++scheduleReads == breakDuringScheduleRead) breakAt(now);
    if (got == 0 && file == schedule_ && std::exchange(breakAtScheduleEnd, false))
      breakAt(now);
    return got;
  }
  void writeText(const std::string& text) override {
    if (text == ownText(kKeyPrompt)) openAtKeyPrompt = static_cast<long>(openFileCount());
    ScriptedHost::writeText(text);
  }

 private:
  FileId schedule_ = -1;
};

class WholeRun : public ::testing::Test {
 protected:
  WholeRun() { fresh(); }
  void fresh() {
    host = WatchedHost();
    host.listing = testing::germanListing("C:\\BATCH");
    host.setClock(2004, 4, 12, 8, 15, 2);  // Monday
  }
  void schedule(const std::string& bytes) { host.files["WOCHLAUF.PRG"] = bytes; }
  std::string log() { return host.files["WOCHLAUF.LOG"]; }
  std::vector<std::string> commandsAfterProbe() const {
    return {host.commands.begin() + 1, host.commands.end()};
  }
  // Everything is closed at every end, and the scratch listing never stays.
  void expectCleanEnd(int status, int expectedStatus = 0) {
    EXPECT_EQ(status, expectedStatus);
    EXPECT_EQ(host.openFileCount(), 0u);
    EXPECT_EQ(host.files.count("wochlauf.dum"), 0u);
    // While the key prompt waits, the run log must already be complete.
    EXPECT_LE(host.openAtKeyPrompt, 0) << "files open at the key prompt";
    ASSERT_FALSE(host.commands.empty());
    EXPECT_EQ(host.commands.front(), "dir >wochlauf.dum");
  }
  // The run log without time stamps: "START 1.05", "  1 $cmd$", ...
  std::vector<std::string> logTexts() {
    std::vector<std::string> texts;
    const std::string bytes = log();
    std::size_t from = 0;
    while (from < bytes.size()) {
      const auto end = bytes.find("\r\n", from);
      const std::string line = bytes.substr(from, end - from);
      texts.push_back(line.size() >= 20 ? line.substr(20) : line);
      from = end + 2;
    }
    return texts;
  }

  WatchedHost host;
};

std::string weekdayLines(const std::string& code, const std::string& date) {
  return "\nEs ist heute " + code + ", der " + date +
         ".\nFalls das nicht stimmt, kontaktieren Sie mich bitte.\n\n";
}

TEST_F(WholeRun, WorkedExampleOnAMonday) {
  schedule(kWorkedExampleSchedule);
  host.onCommand = [&](const std::string& command) {
    if (command == "call c:\\batch\\backup.bat" || command == "scan.exe /alle")
      host.now += 1;  // the programs take a second each
  };
  expectCleanEnd(runProgram(host));

  EXPECT_EQ(log(),
            "04-12-2004 08:15:02 START 1.05\r\n"
            "04-12-2004 08:15:02 C:\r\n"
            "04-12-2004 08:15:02 C:\\BATCH\r\n"
            "04-12-2004 08:15:02 Mo 2004-04-12\r\n"
            "04-12-2004 08:15:02   1 $c:\\batch\\backup.bat$\r\n"
            "04-12-2004 08:15:09   2 $\"C:\\Programme\\Viren Scan\\scan.exe\" /alle$\r\n"
            "04-12-2004 08:15:09 C:\r\n"
            "04-12-2004 08:15:09 \"C:\\Programme\\Viren Scan\"\r\n"
            "04-12-2004 08:15:09 scan.exe\r\n"
            "04-12-2004 08:15:09 \"C:\\Programme\\Viren Scan\\scan.exe\"\r\n"
            "04-12-2004 08:15:09 /alle\r\n"
            "04-12-2004 08:15:41 ENDE\r\n"
            "\r\n");
  EXPECT_EQ(commandsAfterProbe(),
            (std::vector<std::string>{"call c:\\batch\\backup.bat", "C:",
                                      "cd \"C:\\Programme\\Viren Scan\"",
                                      "scan.exe /alle", "C:", "cd C:\\BATCH"}));
  EXPECT_EQ(host.transcript(),
            kBanner + "Verzeichnis: C:\\BATCH\n" +
                weekdayLines("Mo", "12.04.2004") + "Es werden gestartet:\n" +
                "c:\\batch\\backup.bat\n" + kCountdownHint + std::string(6, '.') + "\n" +
                "\"C:\\Programme\\Viren Scan\\scan.exe\" /alle\n" + kCountdownHint +
                std::string(30, '.') + "\n");
}

TEST_F(WholeRun, WorkedExampleOnASaturdaySelectsNothing) {
  schedule(kWorkedExampleSchedule);
  host.setClock(2004, 4, 17, 9, 0, 0);
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(log(),
            "04-17-2004 09:00:00 START 1.05\r\n"
            "04-17-2004 09:00:00 C:\r\n"
            "04-17-2004 09:00:00 C:\\BATCH\r\n"
            "04-17-2004 09:00:00 Sa 2004-04-17\r\n"
            "04-17-2004 09:00:00   0\r\n"
            "04-17-2004 09:00:00 ENDE\r\n"
            "\r\n");
  // Not even the return to the start directory is handed over.
  EXPECT_TRUE(commandsAfterProbe().empty());
  EXPECT_EQ(host.transcript(), kBanner + "Verzeichnis: C:\\BATCH\n" +
                                   weekdayLines("Sa", "17.04.2004") +
                                   "Es wurde kein Programm gestartet.\n");
}

TEST_F(WholeRun, ConfirmationModeSkipsWithUAndStartsWithP) {
  schedule(kWorkedExampleSchedule);
  host.tail = "/P";
  // Keys typed before each prompt are thrown away; the answers come later.
  host.keyNow("p");
  host.keyAt(host.now + 1, "U");
  host.keyAt(host.now + 2, "p");
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(logTexts(),
            (std::vector<std::string>{
                "START 1.05", "C:", "C:\\BATCH", "Mo 2004-04-12",
                "  1 $c:\\batch\\backup.bat$u",
                "  2 $\"C:\\Programme\\Viren Scan\\scan.exe\" /alle$p", "C:",
                "\"C:\\Programme\\Viren Scan\"", "scan.exe",
                "\"C:\\Programme\\Viren Scan\\scan.exe\"", "/alle", "ENDE", ""}));
  EXPECT_EQ(commandsAfterProbe(),
            (std::vector<std::string>{"C:", "cd \"C:\\Programme\\Viren Scan\"",
                                      "scan.exe /alle", "C:", "cd C:\\BATCH"}));
  // Every countdown lasts 2 seconds in confirmation mode: three dots.
  const std::string transcript = host.transcript();
  EXPECT_NE(transcript.find(kConfirmationPrompt + "\n\"C:\\Programme"), std::string::npos);
  EXPECT_NE(transcript.find("/alle\n" + kConfirmationPrompt + "\n" + kCountdownHint + "...\n"),
            std::string::npos);
}

TEST_F(WholeRun, MissingOrEmptyScheduleEndsBeforeAnythingElse) {
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "empty file" : "no file");
    host = WatchedHost();
    host.tail = "/x";  // not reported: the run ends before the switch is read
    if (present) schedule("");
    expectCleanEnd(runProgram(host));
    EXPECT_EQ(host.transcript(), kBanner + "Verzeichnis: C:\\WORK\n\n"
                                           "Datei WOCHLAUF.PRG existiert nicht.\n"
                                           "Datei bitte einrichten, siehe Webseite.\n");
    EXPECT_EQ(host.files.count("WOCHLAUF.PRG"), 0u);
    EXPECT_EQ(host.files.count("WOCHLAUF.LOG"), 0u);
    EXPECT_EQ(host.commands.size(), 1u);
    // A missing schedule is not created to be deleted again: only an empty
    // file is removed (besides the probe's own scratch file).
    const std::vector<std::string> deleted =
        present ? std::vector<std::string>{"wochlauf.dum", "WOCHLAUF.PRG"}
                : std::vector<std::string>{"wochlauf.dum"};
    EXPECT_EQ(host.deleted, deleted);
  }
}

// An empty schedule that cannot be removed (read-only) is still there: one
// message says what failed and why, none says it is missing.
TEST_F(WholeRun, AnEmptyScheduleThatCannotBeRemovedIsOneFailure) {
  schedule("");
  host.undeletable.insert("WOCHLAUF.PRG");
  EXPECT_EQ(runProgram(host), 1);
  EXPECT_EQ(host.transcript(), kBanner + "Verzeichnis: C:\\BATCH\n");
  std::vector<std::string> errors;
  for (const auto& event : host.console)
    if (event.kind == ScriptedHost::Kind::Error) errors.push_back(event.text);
  EXPECT_EQ(errors, std::vector<std::string>{"Datei WOCHLAUF.PRG kann nicht geloescht werden: scripted; sie ist leer; "
                          "es wurde nichts gestartet."});
  EXPECT_EQ(host.files.count("WOCHLAUF.PRG"), 1u);
  EXPECT_EQ(host.files.count("WOCHLAUF.LOG"), 0u);
  EXPECT_EQ(host.openFileCount(), 0u);
}

TEST_F(WholeRun, AScheduleThatIsNoFileIsRefusedBeforeTheRunLog) {
  const struct {
    const char* name;
    FileKind kind;
    const char* reason;
  } cases[] = {
      {"directory", FileKind::Directory, "Das ist ein Verzeichnis"},
      {"FIFO", FileKind::Other, "Das ist keine gewoehnliche Datei"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host = WatchedHost();
    host.tail = "/x";
    host.nonFiles["WOCHLAUF.PRG"] = c.kind;
    expectCleanEnd(runProgram(host), 1);
    EXPECT_EQ(host.transcript(), kBanner + "Verzeichnis: C:\\WORK\n");
    ASSERT_EQ(host.console.back().kind, ScriptedHost::Kind::Error);
    EXPECT_EQ(host.console.back().text, std::string("Die Datei WOCHLAUF.PRG kann nicht gelesen "
                                                    "werden: ") +
                                            c.reason + "; es wurde nichts gestartet.");
    EXPECT_EQ(host.files.count("WOCHLAUF.LOG"), 0u);
    EXPECT_EQ(host.nonFiles.count("WOCHLAUF.PRG"), 1u);
    EXPECT_EQ(host.commands.size(), 1u);
  }
}

// A schedule that others can change is refused before the run touches any
// file: no probe, no scratch file, no run log, no command; two lines say what
// is wrong and how to mend it.
TEST_F(WholeRun, AScheduleOthersCanChangeIsRefusedBeforeAnyFile) {
  const std::string bytes = "Mo 1 echo eins\r\n";
  schedule(bytes);
  host.tail = "/p";
  FileTrust trust;
  trust.gap = TrustGap::FileWritable;
  trust.where = "WOCHLAUF.PRG";
  trust.owner = "ann";
  trust.rights = "-rw-rw-rw-";
  host.distrusted["WOCHLAUF.PRG"] = trust;
  EXPECT_EQ(runProgram(host), 1);
  EXPECT_EQ(host.trustAsked, std::vector<std::string>{"WOCHLAUF.PRG"});
  EXPECT_EQ(host.transcript(), kBanner);
  std::vector<std::string> errors;
  for (const auto& event : host.console)
    if (event.kind == ScriptedHost::Kind::Error) errors.push_back(event.text);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: andere Benutzer koennen "
                        "sie aendern (Eigentuemer ann, Rechte -rw-rw-rw-); es wurde nichts "
                        "gestartet.",
                        "Abhilfe: chmod go-w WOCHLAUF.PRG"}));
  EXPECT_TRUE(host.commands.empty());
  EXPECT_TRUE(host.deleted.empty());
  EXPECT_EQ(host.files, (std::map<std::string, std::string>{{"WOCHLAUF.PRG", bytes}}));
  EXPECT_EQ(host.openFileCount(), 0u);
}

TEST_F(WholeRun, OverLongWaitStopsAfterTheEntriesBefore) {
  schedule("Mo 1 +C:\\TOOLS\\A.EXE\r\nMo 1 b\r\nSo 9999 nie\r\nMo 3601 c\r\nMo 1 d\r\n");
  host.keyAt(host.now + 60, "x");  // for the key prompt
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{
                            "START 1.05", "C:", "C:\\BATCH", "Mo 2004-04-12",
                            "  1 $C:\\TOOLS\\A.EXE$", "C:", "C:\\TOOLS",
                            "A.EXE", "C:\\TOOLS\\A.EXE", "", "  2 $b$"}));
  // The directory of the directory-mode entry stays current: no restore.
  EXPECT_EQ(commandsAfterProbe(),
            (std::vector<std::string>{"C:", "cd C:\\TOOLS", "A.EXE ", "b"}));
  const std::string transcript = host.transcript();
  const std::string ending = "\nWartezeit ist laenger als 1 Stunde.\n"
                             "Programm wird beendet!\n\n\n" + kStopLine;
  ASSERT_NE(transcript.find(ending), std::string::npos) << transcript;
  const std::string rest = transcript.substr(transcript.find(ending) + ending.size());
  // A location, then the key prompt on a line of its own after an empty line.
  EXPECT_EQ(rest.size(), 9 + 1 + 1 + kKeyPrompt.size() + 1);
  EXPECT_EQ(rest[4], ':');
  EXPECT_EQ(rest.substr(9), "\n\n" + kKeyPrompt + "\n");
}

TEST_F(WholeRun, StopReportWithoutKeyPromptWhenRedirected) {
  schedule("Mo 3600.5 x\r\n");
  host.consoleIsInteractive = false;
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{"START 1.05", "C:", "C:\\BATCH",
                                                  "Mo 2004-04-12"}));
  const std::string transcript = host.transcript();
  EXPECT_EQ(transcript.substr(transcript.size() - kStopLine.size() - 10,
                              kStopLine.size()),
            kStopLine);
  EXPECT_EQ(transcript.back(), '\n');
  EXPECT_EQ(transcript.find(kKeyPrompt), std::string::npos);
}

TEST_F(WholeRun, KeyPromptDiscardsKeysTypedAheadAndWaitsForOne) {
  schedule("Mo 4000 x\r\n");
  const double start = host.now;
  host.keyNow("x");             // typed ahead: discarded
  host.keyAt(start + 0.1, "z");  // typed during the short pause: discarded too
  host.keyAt(start + 30, "y");
  host.utf8Console = true;
  expectCleanEnd(runProgram(host));
  ASSERT_GE(host.console.size(), 2u);
  const auto& last = host.console.back();
  EXPECT_EQ(last.kind, ScriptedHost::Kind::Line);
  EXPECT_EQ(last.text, "");
  EXPECT_GE(last.at, start + 30);  // it waited for the second key
  const auto& prompt = host.console[host.console.size() - 2];
  EXPECT_EQ(prompt.kind, ScriptedHost::Kind::Text);
  EXPECT_EQ(prompt.text, "Beliebige Taste zum Fortsetzen dr\xc3\xbc" "cken");
}

TEST_F(WholeRun, KeyPromptEndsWhenTheKeyboardEndsInItsPause) {
  // The last key comes while the prompt pauses and is thrown away; then the
  // keyboard has ended for good and no key can answer the prompt.
  const struct {
    const char* name;
    std::string schedule;
    double promptAt;  // seconds after the start
  } cases[] = {
      {"after the stop report", "Mo 4000 x\r\n", 0},
      {"after an interruption in the countdown", "Mo 20 eins\r\n", 4.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    schedule(c.schedule);
    const double start = host.now;
    if (c.promptAt > 0) host.breakAt(start + c.promptAt);
    host.keyAt(start + c.promptAt + 0.1, "x");
    host.keyboardEnds = true;
    int status = -1;
    EXPECT_NO_THROW(status = runProgram(host)) << "the prompt waited for ever";
    expectCleanEnd(status);
    const std::string transcript = host.transcript();
    ASSERT_GE(transcript.size(), kKeyPrompt.size() + 1);
    EXPECT_EQ(transcript.substr(transcript.size() - kKeyPrompt.size() - 1), kKeyPrompt + "\n");
    EXPECT_LT(host.now, start + c.promptAt + 5) << "no waiting after the pause";
  }
}

TEST_F(WholeRun, KeyPromptWaitsWithoutWakingUp) {
  schedule("Mo 4000 x\r\n");
  host.keyAt(host.now + 600, "y");
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(host.console.back().text, "");
  EXPECT_GE(host.console.back().at, host.now - 1);
  // The short pause, then one wait that the key ends.
  EXPECT_EQ(host.wakeUps, 2);
}

TEST_F(WholeRun, AHangUpAtTheKeyPromptEndsTheRun) {
  schedule("Mo 4000 x\r\n");
  const double start = host.now;
  host.hangUpAt = start + 30;
  expectCleanEnd(runProgram(host));
  ASSERT_GE(host.console.size(), 2u);
  EXPECT_EQ(host.console[host.console.size() - 2].text, kKeyPrompt);
  EXPECT_EQ(host.console.back().text, "");
  EXPECT_LT(host.now, start + 31) << "it went on waiting after the hang-up";
}

TEST_F(WholeRun, AHangUpInACountdownLetsAnUnattendedRunGoOn) {
  schedule("Mo 5 eins\r\nMo 5 zwei\r\n");
  host.hangUpAt = host.now + 2;
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"eins", "zwei", "C:", "cd C:\\BATCH"}));
  EXPECT_EQ(logTexts().back(), "");
  EXPECT_EQ(host.transcript().find("*Unterbrochen*"), std::string::npos);
}

TEST_F(WholeRun, AKeySourceThatNeverRunsDryDoesNotHoldTheRun) {
  // `yes | wochlauf` and `yes p | wochlauf /p`.
  for (const char* tail : {"", "/p"}) {
    SCOPED_TRACE(std::string("tail ") + tail);
    fresh();
    schedule("Mo 5 eins\r\nMo 5 zwei\r\n");
    host.tail = tail;
    host.consoleIsInteractive = false;
    host.endlessKey = "p";
    expectCleanEnd(runProgram(host));
    EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"eins", "zwei", "C:", "cd C:\\BATCH"}));
    const std::string answer = std::string(tail).empty() ? "" : "p";
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"START 1.05", "C:", "C:\\BATCH", "Mo 2004-04-12",
                                                    "  1 $eins$" + answer, "  2 $zwei$" + answer,
                                                    "ENDE", ""}));
  }
}

TEST_F(WholeRun, AbortAtThePromptLeavesOnlyTheHeader) {
  schedule("Mo 5 +C:\\A\\B.EXE\r\nMo 5 zwei\r\n");
  host.tail = "/p";
  host.keyAt(host.now + 1, "A");
  host.secondsPerCommand = 0;
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{"START 1.05", "C:", "C:\\BATCH",
                                                  "Mo 2004-04-12"}));
  EXPECT_TRUE(commandsAfterProbe().empty());
  // Quiet: the prompt is the last thing written.
  EXPECT_EQ(host.console.back().text, kConfirmationPrompt);
}

TEST_F(WholeRun, AbortInTheCountdownKeepsTheEntryAndItsLaunchLines) {
  schedule("Mo 50 +C:\\A\\B.EXE -q\r\nMo 5 zwei\r\n");
  host.keyAt(host.now + 3.5, "a");
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{
                            "START 1.05", "C:", "C:\\BATCH", "Mo 2004-04-12",
                            "  1 $C:\\A\\B.EXE -q$", "C:", "C:\\A", "B.EXE",
                            "C:\\A\\B.EXE", "-q"}));
  EXPECT_EQ(commandsAfterProbe(),
            (std::vector<std::string>{"C:", "cd C:\\A", "B.EXE -q"}));
  // No line end after the dots, nothing after them, no key prompt.
  EXPECT_EQ(host.console.back().kind, ScriptedHost::Kind::Text);
  EXPECT_EQ(host.console.back().text, ".");
}

TEST_F(WholeRun, InterruptionDuringTheCountdownEndsRightAfterTheDots) {
  schedule("Mo 20 eins\r\nMo 5 zwei\r\n");
  host.breakAt(host.now + 4.5);
  host.keyAt(host.now + 60, "x");  // for the key prompt
  expectCleanEnd(runProgram(host));
  const std::string transcript = host.transcript();
  const std::string tail =
      "eins\n" + kCountdownHint + "...." + "*Unterbrochen*\n" + kKeyPrompt + "\n";
  EXPECT_EQ(transcript.substr(transcript.size() - tail.size()), tail);
  EXPECT_EQ(logTexts().back(), "  1 $eins$");
  EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"eins"}));
}

// The console as the user sees it: a program that leaves the cursor in the
// middle of a line gets the hint on a line of its own, a full row of dots
// ends without an empty line, and "*Unterbrochen*" that does not fit behind
// the dots starts a new line.
TEST_F(WholeRun, ConsoleRowsFollowTheColumnRule) {
  schedule("Mo 100 eins\r\nMo 100 zwei\r\n");
  host.consoleIsInteractive = false;
  const std::string printed(40, 'k');
  host.printedBy["eins"] = printed;  // no line end
  host.onCommand = [&](const std::string& command) {
    if (command == "zwei") host.breakAt(host.now + 57.5);
  };
  expectCleanEnd(runProgram(host));

  const std::vector<std::string>& rows = host.screen();
  for (const std::string& row : rows) EXPECT_LE(row.size(), 80u) << row;
  const auto eins = std::find(rows.begin(), rows.end(), "eins");
  ASSERT_NE(eins, rows.end());
  ASSERT_GE(rows.end() - eins, 6);
  EXPECT_EQ(eins[1], printed);
  EXPECT_EQ(eins[2], kCountdownHint + std::string(30, '.'));
  EXPECT_EQ(eins[3], "zwei");
  // Behind the hint and its dots, the interruption text does not fit.
  ASSERT_EQ(eins[4].substr(0, kCountdownHint.size()), kCountdownHint);
  EXPECT_GT(eins[4].size() + std::string("*Unterbrochen*").size(), 80u) << eins[4];
  EXPECT_EQ(eins[4].find_first_not_of('.', kCountdownHint.size()), std::string::npos);
  EXPECT_EQ(eins[5], "*Unterbrochen*");
}

// An echoed command longer than a line is wrapped by the console; the hint
// after it starts on a line of its own, not behind the wrapped rest.
TEST_F(WholeRun, ALongEchoedCommandWrapsAndTheHintStartsItsOwnLine) {
  const std::string command = "prog " + std::string(95, 'p');  // 100 characters
  schedule("Mo 2 " + command + "\r\n");
  host.consoleIsInteractive = false;
  host.printedBy[command] = "fertig\r\n";
  expectCleanEnd(runProgram(host));

  const std::vector<std::string>& rows = host.screen();
  const auto echo = std::find(rows.begin(), rows.end(), command.substr(0, 80));
  ASSERT_NE(echo, rows.end());
  ASSERT_GE(rows.end() - echo, 4);
  EXPECT_EQ(echo[1], command.substr(80));
  EXPECT_EQ(echo[2], "fertig");
  EXPECT_EQ(echo[3].substr(0, kCountdownHint.size()), kCountdownHint);
}

TEST_F(WholeRun, InterruptionDuringACommandEndsRightAfterIt) {
  schedule("Mo 5 +C:\\A\\B.EXE\r\nMo 5 zwei\r\n");
  host.breakDuring("cd C:\\A");
  host.consoleIsInteractive = false;
  expectCleanEnd(runProgram(host));
  // The command ran to its end; nothing after it was handed over.
  EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"C:", "cd C:\\A"}));
  EXPECT_EQ(host.console.back().text, "*Unterbrochen*");
  EXPECT_EQ(logTexts().size(), 10u);  // header, entry, five launch lines
}

TEST_F(WholeRun, InterruptionIsHonouredBeforeEveryStep) {
  // A request that is already pending when the run reaches a step ends the run
  // there; each case lets the run get a little further.
  schedule("Mo 1 eins\r\n");
  const struct {
    const char* name;
    std::function<void(WatchedHost&)> arrange;
    std::size_t commands;
    std::size_t logLines;
  } cases[] = {
      {"before the banner", [](WatchedHost& h) { h.breakAt(h.now); }, 0, 0},
      {"during the probe", [](WatchedHost& h) { h.breakDuring("dir >wochlauf.dum"); }, 1, 0},
      {"during the entry's command", [](WatchedHost& h) { h.breakDuring("eins"); }, 2, 5},
      {"in the countdown", [](WatchedHost& h) { h.breakAt(h.now + 1.5); }, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host = WatchedHost();
    host.setClock(2004, 4, 12, 8, 15, 2);
    schedule("Mo 3 eins\r\n");
    host.consoleIsInteractive = false;
    c.arrange(host);
    EXPECT_EQ(runProgram(host), 0);
    EXPECT_EQ(host.openFileCount(), 0u);
    EXPECT_EQ(host.commands.size(), c.commands);
    EXPECT_EQ(logTexts().size(), c.logLines);
    EXPECT_EQ(host.console.back().text, "*Unterbrochen*");
    EXPECT_EQ(host.files.count("WOCHLAUF.PRG"), 1u);
  }
}

TEST_F(WholeRun, InterruptionEndsTheRunRightBeforeTheNextStep) {
  // A request that arrives during one step lets that step finish and ends the
  // run before the next one has shown, logged or handed over anything.
  const double t0 = 1081757702;  // 2004-04-12 08:15:02, the fixture's start
  const std::vector<std::string> header = {"START 1.05", "C:", "C:\\BATCH",
                                           "Mo 2004-04-12"};
  auto plus = [](std::vector<std::string> lines, const std::string& line) {
    lines.push_back(line);
    return lines;
  };
  const std::string weekday = weekdayLines("Mo", "12.04.2004");
  // The countdown of entry "eins" is cut short by a key; the request comes
  // while the countdown takes its last time reading.
  const auto afterCountdown = [t0](WatchedHost& h) {
    h.tickPerTimeRead = 0.1;
    h.keyAt(t0 + 10, "x");
    h.breakAt(t0 + 10.05);
  };
  const struct {
    const char* name;
    std::string schedule;  // "" for no schedule file
    std::function<void(WatchedHost&)> arrange;
    std::vector<std::string> commands;  // after the probe
    std::vector<std::string> log;       // empty: no run log at all
    std::string consoleEnd;
  } cases[] = {
      {"after the probe, before the existence test", "",
       [](WatchedHost& h) { h.breakDuring("dir >wochlauf.dum"); }, {}, {},
       "Verzeichnis: C:\\BATCH\n*Unterbrochen*"},
      {"after the schedule is opened, before the run log is",
       "Mo 1 eins\r\n", [](WatchedHost& h) { h.breakWhenScheduleOpened = true; },
       {}, {}, weekday + "*Unterbrochen*"},
      {"after the header, before the first line",
       "Mo 1 eins\r\n",
       [t0](WatchedHost& h) {
         h.tickPerTimeRead = 1;
         h.breakAt(t0 + 1.5);  // during the header's second line
       },
       {}, header, weekday + "*Unterbrochen*"},
      {"after the entry line, before the launch",
       "Mo 1 +C:\\A\\B.EXE\r\n",
       [t0](WatchedHost& h) {
         h.tickPerTimeRead = 1;
         h.breakAt(t0 + 4.5);  // during the entry line
       },
       {}, plus(header, "  1 $C:\\A\\B.EXE$"), "C:\\A\\B.EXE\n*Unterbrochen*"},
      {"after the command, before the countdown", "Mo 1 eins\r\n",
       [](WatchedHost& h) { h.breakDuring("eins"); }, {"eins"},
       plus(header, "  1 $eins$"), "eins\n*Unterbrochen*"},
      {"after the countdown, before the next line", "Mo 20 eins\r\nMo 1 zwei\r\n",
       afterCountdown, {"eins"}, plus(header, "  1 $eins$"), ".\n*Unterbrochen*"},
      {"after the last countdown, before the return", "Mo 20 eins\r\n",
       afterCountdown, {"eins"}, plus(header, "  1 $eins$"), ".\n*Unterbrochen*"},
      {"between the drive and the directory of the return", "Mo 1 eins\r\n",
       [](WatchedHost& h) { h.breakDuring("C:"); }, {"eins", "C:"},
       plus(header, "  1 $eins$"), ".\n*Unterbrochen*"},
      {"after the return, before the end line", "Mo 1 eins\r\n",
       [](WatchedHost& h) { h.breakDuring("cd C:\\BATCH"); },
       {"eins", "C:", "cd C:\\BATCH"}, plus(header, "  1 $eins$"),
       ".\n*Unterbrochen*"},
      {"at the end of the schedule, before the closing message", "Sa 1 x\r\n",
       [](WatchedHost& h) { h.breakAtScheduleEnd = true; }, {}, header,
       weekday + "*Unterbrochen*"},
      {"after the count line, before the end line", "Sa 1 x\r\n",
       [t0](WatchedHost& h) {
         h.tickPerTimeRead = 1;
         h.breakAt(t0 + 4.5);  // during the count line
       },
       {}, plus(header, "  0"), "Es wurde kein Programm gestartet.\n*Unterbrochen*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    ASSERT_EQ(host.now, t0);
    if (!c.schedule.empty()) schedule(c.schedule);
    host.consoleIsInteractive = false;
    c.arrange(host);
    expectCleanEnd(runProgram(host));
    EXPECT_EQ(commandsAfterProbe(), c.commands);
    EXPECT_EQ(host.files.count("WOCHLAUF.PRG"), c.schedule.empty() ? 0u : 1u);
    EXPECT_EQ(host.files.count("WOCHLAUF.LOG"), c.log.empty() ? 0u : 1u);
    if (!c.log.empty()) {
      EXPECT_EQ(logTexts(), c.log);
    }
    const std::string transcript = host.transcript();
    ASSERT_GE(transcript.size(), c.consoleEnd.size());
    EXPECT_EQ(transcript.substr(transcript.size() - c.consoleEnd.size()), c.consoleEnd);
  }
}

TEST_F(WholeRun, InterruptionWhileOneHugeLineIsRead) {
  // One line of many reads, of text or of NULs (a sparse file): the request
  // is honoured at the next read, not after the whole line.
  const std::size_t huge = 16u << 20;
  const struct {
    const char* name;
    std::string schedule;
  } cases[] = {
      {"text without a line end", std::string(huge, 'x') + "\r\nMo 1 eins\r\n"},
      {"NULs only", std::string(huge, '\0') + "Mo 1 eins\r\n"},
      {"a line of today", "Mo 1 " + std::string(huge, 'x') + "\r\nMo 1 eins\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    schedule(c.schedule);
    host.consoleIsInteractive = false;
    host.breakDuringScheduleRead = 2;
    expectCleanEnd(runProgram(host));
    EXPECT_EQ(host.scheduleReads, 2);
    EXPECT_TRUE(commandsAfterProbe().empty());
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"START 1.05", "C:", "C:\\BATCH",
                                                    "Mo 2004-04-12"}));
    EXPECT_EQ(host.console.back().text, "*Unterbrochen*");
  }
}

// Lines for other days are stepped over a read at a time: an interruption
// that comes during one read is honoured before the lines of the next, and
// today's line far behind them is still found, noted and started in order.
TEST_F(WholeRun, QuietLinesAreSteppedOverButInterruptionAndHintStillCome) {
  std::string others;
  while (others.size() < 3 * LineSplitter::kDefaultBlock) others += "Di 1 zwei\r\nMi 1 Mo\r\n";

  schedule(others + "Mo 1 eins\r\n");
  host.consoleIsInteractive = false;
  host.breakDuringScheduleRead = 2;
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(host.scheduleReads, 2);
  EXPECT_TRUE(commandsAfterProbe().empty());
  EXPECT_EQ(host.console.back().text, "*Unterbrochen*");

  fresh();
  schedule(others + "; a\nb\r\n" + others + "Mo 1 eins\r\n" + others);
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"eins", "C:", "cd C:\\BATCH"}));
  std::vector<std::string> texts;
  for (const auto& event : host.console) texts.push_back(event.text);
  const auto hint = std::find(texts.begin(), texts.end(),
                              "Hinweis: WOCHLAUF.PRG hat Zeilenenden nur mit LF statt CR LF.");
  const auto announced = std::find(texts.begin(), texts.end(), "Es werden gestartet:");
  ASSERT_NE(hint, texts.end());
  EXPECT_LT(hint, announced);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), *hint), 1);
  EXPECT_EQ(logTexts(), (std::vector<std::string>{"START 1.05", "C:", "C:\\BATCH",
                                                  "Mo 2004-04-12", "  1 $eins$", "ENDE", ""}));
}

TEST_F(WholeRun, ProbeReadsTheFirstListingHeader) {
  const struct {
    const char* name;
    std::string listing;
    std::string console;    // after "Verzeichnis: "
    std::string directory;  // start directory in the log
    std::string drive;
    std::vector<std::string> restore;
  } cases[] = {
      {"plain", testing::germanListing("C:\\WORK"), "C:\\WORK", "C:\\WORK", "C:",
       {"C:", "cd C:\\WORK"}},
      {"root", testing::germanListing("C:\\"), "C:\\", "C:\\", "C:", {"C:", "cd C:\\"}},
      {"blank in the directory", testing::germanListing("D:\\MEINE DATEN"),
       "D:\\MEINE DATEN", "\"D:\\MEINE DATEN\"", "D:",
       {"D:", "cd \"D:\\MEINE DATEN\""}},
      {"text after the directory",
       "Verzeichnis von E:\\X  (ab)\r\nVerzeichnis von F:\\Y\r\n", "E:\\X  (ab)",
       "\"E:\\X  (ab)\"", "E:", {"E:", "cd \"E:\\X  (ab)\""}},
      {"trailing blank", "xx Verzeichnis von G:\\Z \r\n", "G:\\Z ", "\"G:\\Z \"",
       "G:", {"G:", "cd \"G:\\Z \""}},
      {"no header before the end-of-file mark", "Verzeichnis\r\nverzeichnis von A:\\\r\n"
       "\x1a" "Verzeichnis von H:\\Q\r\n", "C:\\WORK", "C:\\WORK", "C:",
       {"C:", "cd C:\\WORK"}},
      // No drive designation, so no drive change: "X" would be a command.
      {"shorter than a drive", "Verzeichnis von X\r\n", "X", "X", "X", {"cd X"}},
      // Outside every drive a POSIX host names the directory by its path.
      {"outside every drive", "Verzeichnis von /tmp/x\r\n", "/tmp/x", "/tmp/x", "/t",
       {"cd /tmp/x"}},
      // The log quotes for a blank only; the interpreter gets quotes for
      // whatever it would read as a separator or another command.
      {"a tab is no blank, but the interpreter's separator", "Verzeichnis von C:\\A\tB\r\n",
       "C:\\A\tB", "C:\\A\tB", "C:", {"C:", "cd \"C:\\A\tB\""}},
      {"an ampersand", "Verzeichnis von C:\\Tom&Jerry\r\n", "C:\\Tom&Jerry", "C:\\Tom&Jerry",
       "C:", {"C:", "cd \"C:\\Tom&Jerry\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host = WatchedHost();
    host.listing = c.listing;
    schedule("Mo 1 x\r\n");
    expectCleanEnd(runProgram(host));
    EXPECT_NE(host.transcript().find("\nVerzeichnis: " + c.console + "\n"),
              std::string::npos);
    const auto texts = logTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[1], c.drive);
    EXPECT_EQ(texts[2], c.directory);
    std::vector<std::string> expected{"x"};
    expected.insert(expected.end(), c.restore.begin(), c.restore.end());
    EXPECT_EQ(commandsAfterProbe(), expected);
  }
}

TEST_F(WholeRun, ProbeFallsBackToTheHostsDirectoryWithoutAGermanHeader) {
  for (const bool listingWritten : {true, false}) {
    SCOPED_TRACE(listingWritten ? "English listing" : "no listing at all");
    host = WatchedHost();
    host.directory = "Z:\\tmp\\mit blank";
    host.listing = " Volume in drive Z has no label.\r\n Directory of Z:\\tmp\r\n";
    host.writeListing = listingWritten;
    schedule("Mo 1 x\r\n");
    expectCleanEnd(runProgram(host));
    EXPECT_NE(host.transcript().find("\nVerzeichnis: Z:\\tmp\\mit blank\n"),
              std::string::npos);
    EXPECT_EQ(logTexts()[1], "Z:");
    EXPECT_EQ(logTexts()[2], "\"Z:\\tmp\\mit blank\"");
  }
}

TEST_F(WholeRun, ProbeLeavesAnythingButAFileOfItsOwnAlone) {
  const struct {
    const char* name;
    std::function<void(ScriptedHost&)> arrange;
  } cases[] = {
      {"a link stands under the name",
       [](ScriptedHost& h) { h.nonFiles["wochlauf.dum"] = FileKind::Other; }},
      {"a directory stands under the name",
       [](ScriptedHost& h) { h.nonFiles["wochlauf.dum"] = FileKind::Directory; }},
      {"another run keeps the name", [](ScriptedHost& h) { h.scratchBusy = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host = WatchedHost();
    host.directory = "D:\\HIER";
    c.arrange(host);
    schedule("Mo 1 x\r\n");
    EXPECT_EQ(runProgram(host), 0);
    EXPECT_NE(host.transcript().find("\nVerzeichnis: D:\\HIER\n"), std::string::npos);
    EXPECT_EQ(logTexts()[2], "D:\\HIER");
    // No listing is asked for, and nothing is deleted.
    EXPECT_EQ(host.commands, (std::vector<std::string>{"x", "D:", "cd D:\\HIER"}));
    EXPECT_TRUE(host.deleted.empty());
  }
}

TEST_F(WholeRun, ProbeNeverLeavesItsScratchFile) {
  const struct {
    const char* name;
    std::function<void(ScriptedHost&)> arrange;
    int status;
  } cases[] = {
      {"a stale one is replaced",
       [](ScriptedHost& h) { h.files["wochlauf.dum"] = "Verzeichnis von Q:\\ALT\r\n"; }, 0},
      {"reading the listing fails", [](ScriptedHost& h) { h.unreadable.insert("wochlauf.dum"); },
       1},
      {"the interpreter cannot be started",
       [](ScriptedHost& h) { h.failingCommands.insert("dir >wochlauf.dum"); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host = WatchedHost();
    c.arrange(host);
    schedule("Mo 1 x\r\n");
    expectCleanEnd(runProgram(host), c.status);
    EXPECT_EQ(host.deleted, (std::vector<std::string>{"wochlauf.dum"}));
    if (c.status == 0) {
      EXPECT_EQ(logTexts()[2], "C:\\WORK");
    } else {
      EXPECT_EQ(host.files.count("WOCHLAUF.LOG"), 0u);
      EXPECT_NE(host.console.back().text.find("wochlauf.dum"), std::string::npos);
    }
  }
}

TEST_F(WholeRun, EmptyListingHeaderChangesNoDriveAtTheEnd) {
  // "Verzeichnis von " ends the line: no drive, and no empty command line,
  // which would open an interactive interpreter.
  host.listing = "Verzeichnis von \r\n";
  schedule("Mo 1 x\r\n");
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"x", "cd "}));
}

TEST_F(WholeRun, ScheduleLineRulesReachTheRun) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> commands;
  } cases[] = {
      {"last line without line end", "Mo 1 eins\r\nMo 1 zwei", {"eins", "zwei"}},
      {"CR alone", "Mo 1 eins\rMo 1 zwei\r", {"eins", "zwei"}},
      // One line, of which the interpreter gets the text up to the LF.
      {"LF alone keeps one line", "Mo 1 eins\nMo 1 zwei\n", {"eins"}},
      {"NUL dropped", std::string("Mo 1 ei\0ns\r\n", 12), {"eins"}},
      {"end-of-file mark", "Mo 1 eins\r\nMo 1 zw\x1a" "ei\r\nMo 1 drei\r\n",
       {"eins", "zw"}},
      {"mark as first byte", "\x1a" "Mo 1 eins\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host = WatchedHost();
    schedule(c.bytes);
    expectCleanEnd(runProgram(host));
    auto commands = commandsAfterProbe();
    if (!c.commands.empty()) commands.resize(commands.size() - 2);  // restore
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(logTexts().end()[-2], "ENDE");
    if (c.commands.empty()) {
      EXPECT_NE(host.transcript().find("Es wurde kein Programm gestartet."),
                std::string::npos);
    }
  }
}

TEST_F(WholeRun, OnlyCommentsAndBlanksSelectNothing) {
  schedule("   \r\n\r\n   ;Mo 1 x\r\n;Mo 1 y\r\n");
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{"START 1.05", "C:", "C:\\BATCH",
                                                  "Mo 2004-04-12", "  0", "ENDE", ""}));
  EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(WholeRun, EveryEntrySkippedStillReturnsToTheStart) {
  schedule("Mo 5 eins\r\nMo 5 zwei\r\n");
  host.tail = "/p";
  host.keyAt(host.now + 1, "u");
  host.keyAt(host.now + 2, "u");
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"C:", "cd C:\\BATCH"}));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{
                            "START 1.05", "C:", "C:\\BATCH", "Mo 2004-04-12",
                            "  1 $eins$u", "  2 $zwei$u", "ENDE", ""}));
}

// A start directory that is gone by the end: the interpreter's own message,
// then one line that says where the run ends; the log is closed as always.
TEST_F(WholeRun, AStartDirectoryThatCannotBeReturnedToIsSaid) {
  schedule("Mo 1 x\r\n");
  host.failingChanges = {"cd C:\\BATCH"};
  host.directory = "C:\\";
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(commandsAfterProbe(), (std::vector<std::string>{"x", "C:", "cd C:\\BATCH"}));
  ASSERT_GE(host.console.size(), 2u);
  const auto& last = host.console.back();
  EXPECT_EQ(last.kind, ScriptedHost::Kind::Error);
  EXPECT_EQ(last.text,
            "Rueckkehr in das Startverzeichnis C:\\BATCH nicht moeglich; der Lauf endet in C:\\.");
  EXPECT_EQ(logTexts().back(), "");
  EXPECT_EQ(logTexts()[logTexts().size() - 2], "ENDE");
}

TEST_F(WholeRun, PromptWithEndedKeyboardEndsLikeA) {
  schedule("Mo 5 eins\r\n");
  host.tail = "/p";
  host.keyboardEnds = true;
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(logTexts().size(), 4u);
  EXPECT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.console.back().text, kConfirmationPrompt);
}

TEST_F(WholeRun, SwitchMessageStandsBetweenProbeAndWeekday) {
  schedule("Mo 1 x\r\n");
  host.tail = "/P /X ";
  host.keyAt(host.now + 5, "p");
  expectCleanEnd(runProgram(host));
  EXPECT_NE(host.transcript().find("Verzeichnis: C:\\BATCH\n"
                                   "Die Uebergabe /x  ist nicht bekannt.\n\nEs ist heute"),
            std::string::npos);
  EXPECT_EQ(logTexts()[4], "  1 $x$p");  // asked, and answered
}

// What each command tail makes of a whole run with an entry for today.
TEST_F(WholeRun, CommandTails) {
  enum class Outcome { Plain, Confirm, Help, Version };
  const struct {
    const char* tail;
    Outcome outcome;
    const char* message;  // the switch message, nullptr: none
  } cases[] = {
      {"", Outcome::Plain, nullptr},
      {"   ", Outcome::Plain, nullptr},
      {"/P", Outcome::Confirm, nullptr},
      {"/p", Outcome::Confirm, nullptr},
      {"-P", Outcome::Confirm, nullptr},
      {"-p", Outcome::Confirm, nullptr},
      {"/p ", Outcome::Confirm, nullptr},
      {"/P   ", Outcome::Confirm, nullptr},
      {"-p  ", Outcome::Confirm, nullptr},
      // The switch as the first word asks, whatever follows it; only the
      // rest is unknown.
      {"/p /x", Outcome::Confirm, "Die Uebergabe /x ist nicht bekannt."},
      {"-P X", Outcome::Confirm, "Die Uebergabe x ist nicht bekannt."},
      {"/p   x y ", Outcome::Confirm, "Die Uebergabe x y  ist nicht bekannt."},
      {"/P-P", Outcome::Plain, "Die Uebergabe /p-p ist nicht bekannt."},
      {"x", Outcome::Plain, "Die Uebergabe x ist nicht bekannt."},
      {"/Q", Outcome::Plain, "Die Uebergabe /q ist nicht bekannt."},
      {"/?", Outcome::Help, nullptr},
      {"-?", Outcome::Help, nullptr},
      {"/h", Outcome::Help, nullptr},
      {"/H", Outcome::Help, nullptr},
      {"-h", Outcome::Help, nullptr},
      {"--help", Outcome::Help, nullptr},
      {"--HELP", Outcome::Help, nullptr},
      {"/? ", Outcome::Help, nullptr},
      {"--version", Outcome::Version, nullptr},
      {"--VERSION ", Outcome::Version, nullptr},
      {"-v", Outcome::Version, nullptr},
      {"-V", Outcome::Version, nullptr},
      // Near misses are texts like any other: reported, and the run goes on.
      {"/help", Outcome::Plain, "Die Uebergabe /help ist nicht bekannt."},
      {"-help", Outcome::Plain, "Die Uebergabe -help ist nicht bekannt."},
      {"/v", Outcome::Plain, "Die Uebergabe /v ist nicht bekannt."},
      {"--help /p", Outcome::Plain, "Die Uebergabe --help /p ist nicht bekannt."},
      {"/p --help", Outcome::Confirm, "Die Uebergabe --help ist nicht bekannt."},
      {"/??", Outcome::Plain, "Die Uebergabe /?? ist nicht bekannt."},
  };
  const std::string scheduleBytes = "Mo 1 echo eins\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("tail [") + c.tail + "]");
    fresh();
    schedule(scheduleBytes);
    host.tail = c.tail;
    // In confirmation mode this answers the prompt; otherwise nobody reads it.
    host.keyAt(host.now + 5, "p");
    const int status = runProgram(host);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.openFileCount(), 0u);
    const std::string transcript = host.transcript();

    if (c.outcome == Outcome::Help || c.outcome == Outcome::Version) {
      // Nothing of a run: no banner, no probe, no log, no command, the
      // schedule untouched.
      EXPECT_TRUE(host.commands.empty());
      EXPECT_EQ(host.files, (std::map<std::string, std::string>{
                                {"WOCHLAUF.PRG", scheduleBytes}}));
      EXPECT_EQ(transcript.find("Siehe auch"), std::string::npos);
      if (c.outcome == Outcome::Help) {
        EXPECT_EQ(transcript.rfind("WOCHLAUF - Programme nach Wochentag starten.\n\n"
                                   "Aufruf: wochlauf [/p]\n", 0), 0u)
            << transcript;
        EXPECT_NE(transcript.find("WOCHLAUF.PRG"), std::string::npos);
        EXPECT_NE(transcript.find("WOCHLAUF.LOG"), std::string::npos);
        EXPECT_NE(transcript.find("/p"), std::string::npos);
        EXPECT_NE(transcript.find("wochlauf-pruefen"), std::string::npos);
        EXPECT_NE(transcript.find(std::string("\nAnleitung: ") + build_info::kWebAddress + "\n"),
                  std::string::npos);
      } else {
        const std::string source = build_info::kSourceVersion;
        EXPECT_EQ(transcript,
                  "wochlauf 1.05\n" + (source.empty() ? "" : "Quellstand " + source + "\n"));
      }
      continue;
    }

    // A run: probed, logged, started, with or without asking.
    expectCleanEnd(status);
    EXPECT_EQ(commandsAfterProbe(),
              (std::vector<std::string>{"echo eins", "C:", "cd C:\\BATCH"}));
    const bool asked = c.outcome == Outcome::Confirm;
    EXPECT_EQ(transcript.find(kConfirmationPrompt) != std::string::npos, asked);
    const auto texts = logTexts();
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[4], asked ? "  1 $echo eins$p" : "  1 $echo eins$");
    EXPECT_EQ(texts[5], "ENDE");
    const std::string beforeWeekday =
        "Verzeichnis: C:\\BATCH\n" +
        (c.message == nullptr ? std::string() : std::string(c.message) + "\n") +
        "\nEs ist heute";
    EXPECT_NE(transcript.find(beforeWeekday), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("ist nicht bekannt") != std::string::npos, c.message != nullptr);
  }
}

TEST_F(WholeRun, EntriesAreNumberedAcrossAThousand) {
  std::string bytes;
  for (int i = 1; i <= 1000; ++i) bytes += "Mo .5 c" + std::to_string(i) + "\r\n";
  schedule(bytes);
  expectCleanEnd(runProgram(host));
  const auto texts = logTexts();
  ASSERT_EQ(texts.size(), 4u + 1000u + 2u);
  EXPECT_EQ(texts[4], "  1 $c1$");
  EXPECT_EQ(texts[4 + 8], "  9 $c9$");
  EXPECT_EQ(texts[4 + 9], " 10 $c10$");
  EXPECT_EQ(texts[4 + 99], "100 $c100$");
  EXPECT_EQ(texts[4 + 999], "%1000 $c1000$");
}

TEST_F(WholeRun, RunBlockFollowsEarlierBlocksAndAMark) {
  host.files["WOCHLAUF.LOG"] = "alter Block\r\n\x1a";
  schedule("Sa 1 x\r\n");
  expectCleanEnd(runProgram(host));
  EXPECT_EQ(log().substr(0, 33), "alter Block\r\n04-12-2004 08:15:02 ");
  EXPECT_EQ(log().find('\x1a'), std::string::npos);
}

TEST_F(WholeRun, RunThatPassesMidnightKeepsItsDay) {
  host.setClock(2004, 4, 12, 23, 59, 58);
  schedule("Mo 5 eins\r\nMo 1 zwei\r\nDi 1 nie\r\n");
  expectCleanEnd(runProgram(host));
  const std::string bytes = log();
  EXPECT_NE(bytes.find("04-12-2004 23:59:58 Mo 2004-04-12\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("04-13-2004 00:00:04   2 $zwei$\r\n"), std::string::npos);
  EXPECT_EQ(commandsAfterProbe(),
            (std::vector<std::string>{"eins", "zwei", "C:", "cd C:\\BATCH"}));
}

TEST_F(WholeRun, PlatformFailuresEndWithAMessageAndStatusOne) {
  const struct {
    const char* name;
    std::function<void(ScriptedHost&)> arrange;
    const char* named;  // what the message names
    bool logCreated;    // the schedule file is opened first
    std::size_t logLines;
    const char* outcome;  // how the message ends
  } cases[] = {
      {"run log cannot be opened",
       [](ScriptedHost& h) { h.unopenable.insert("WOCHLAUF.LOG"); }, "WOCHLAUF.LOG",
       false, 0, "; es wurde nichts gestartet."},
      {"run log cannot be written",
       [](ScriptedHost& h) { h.unwritable.insert("WOCHLAUF.LOG"); }, "WOCHLAUF.LOG",
       true, 0, "; es wurde nichts gestartet."},
      {"run log fails after the first entry",
       [](ScriptedHost& h) {
         h.onCommand = [&h](const std::string& command) {
           if (command == "eins") h.unwritable.insert("WOCHLAUF.LOG");
         };
       },
       "WOCHLAUF.LOG", true, 5, "; der Lauf wurde nach Eintrag 1 beendet."},
      {"schedule cannot be opened",
       [](ScriptedHost& h) { h.unopenable.insert("WOCHLAUF.PRG"); }, "WOCHLAUF.PRG",
       false, 0, "; es wurde nichts gestartet."},
      {"scratch file cannot be deleted",
       [](ScriptedHost& h) { h.undeletable.insert("wochlauf.dum"); }, "wochlauf.dum",
       false, 0, "; es wurde nichts gestartet."},
      {"interpreter cannot be started",
       [](ScriptedHost& h) { h.failingCommands.insert("eins"); }, "eins", true, 5,
       "; es wurde nichts gestartet."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host = WatchedHost();
    schedule("Mo 1 eins\r\nMo 1 zwei\r\n");
    c.arrange(host);
    EXPECT_EQ(runProgram(host), 1);
    EXPECT_EQ(host.openFileCount(), 0u);
    ASSERT_EQ(host.console.back().kind, ScriptedHost::Kind::Error);
    EXPECT_NE(host.console.back().text.find(c.named), std::string::npos);
    const std::string& text = host.console.back().text;
    const std::string outcome = c.outcome;
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), outcome.size())), outcome);
    EXPECT_EQ(std::count(host.commands.begin(), host.commands.end(), "zwei"), 0);
    EXPECT_EQ(host.files.count("WOCHLAUF.LOG"), c.logCreated ? 1u : 0u);
    EXPECT_EQ(logTexts().size(), c.logLines);
  }
}

}  // namespace
}  // namespace wochlauf
