// Whole runs of the real wochlauf binary: in a pseudo-terminal, as a user at
// the console sees it, or with the keyboard and the console redirected. The
// date is set with libfaketime (Debian's faketime package), so the runs fall
// on Monday 4 March 2024 whatever the machine's clock says; keys are typed
// once the tool waits for them (support/posix/binary_run.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <termios.h>
#include <utility>
#include <vector>

#include "support/posix/binary_run.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;
using testing::sameTerminalSettings;
using namespace std::chrono_literals;

const std::string kHint = "(a) Abbruch Wochlauf, sonstige Taste sofort weiter";
const std::string kPrompt =
    "Obiges Programm starten (p), \xc3\xbc" "bergehen (u), WOCHLAUF abbrechen (a)";
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\xc3\xbc" "cken";

std::string schedule(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

// One run of the tool, started in the test's scratch directory.
class Wochlauf : public ::testing::Test, protected testing::BinaryRun {
 protected:
  // Terminal: keyboard and console are one pseudo-terminal. OtherTerminal:
  // the keyboard is one (the controlling terminal), the console another.
  enum class Keyboard { Terminal, OtherTerminal, Pipe, ClosedPipe };

  void SetUp() override { WOCHLAUF_NEED_FAKETIME(); }
  void TearDown() override { stop(); }

  // Starts the binary with `args`. With Keyboard::Terminal both ends are a
  // fresh 80x24 pseudo-terminal that is the run's controlling terminal;
  // otherwise standard input is a pipe (closed at once for ClosedPipe) and
  // standard output a pipe too. Standard error goes where standard output
  // goes, or, with `outputFile_`, to the keyboard's terminal.
  void start(std::vector<std::string> args = {}, Keyboard keyboard = Keyboard::Terminal,
             std::vector<std::string> extraEnvironment = {}) {
    testing::StartOptions options;
    options.args = std::move(args);
    options.directory = dir.path();
    options.environment = std::move(extraEnvironment);
    options.adjustTerminal = adjustTerminal;
    options.asJob = asJob_;
    options.ignoreHangUp = ignoreHangUp_;
    options.errors = testing::Sink::SameAsConsole;
    const bool terminal = keyboard == Keyboard::Terminal || keyboard == Keyboard::OtherTerminal;
    options.keyboard = terminal                           ? testing::Keyboard::Terminal
                       : keyboard == Keyboard::ClosedPipe ? testing::Keyboard::ClosedPipe
                                                          : testing::Keyboard::Pipe;
    options.console = keyboard == Keyboard::Terminal        ? testing::Sink::KeyboardTerminal
                      : keyboard == Keyboard::OtherTerminal ? testing::Sink::OtherTerminal
                                                            : testing::Sink::Pipe;
    if (!outputFile_.empty()) {
      options.console = testing::Sink::File;
      options.consoleFile = dir / outputFile_;
      options.errors = terminal ? testing::Sink::KeyboardTerminal : testing::Sink::Pipe;
    }
    BinaryRun::start(options);
  }

  void expectTerminalAsBefore() const {
    EXPECT_TRUE(terminalAsBefore())
        << "lflag now " << std::hex << terminalNow().c_lflag << ", before "
        << initialTerminal().c_lflag;
  }

  // Set before start().
  bool asJob_ = false;
  bool ignoreHangUp_ = false;
  std::string outputFile_;  // standard output into this file of the scratch directory

  // The log lines without their time stamps ("03-04-2024 10:00:01 ").
  std::vector<std::string> logLines(const std::string& name = "WOCHLAUF.LOG") const {
    std::vector<std::string> lines;
    const std::string bytes = dir.read(name);
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(start, end - start);
      if (line.size() >= 20 && line.compare(0, 11, "03-04-2024 ") == 0 && line[13] == ':') {
        line.erase(0, 20);
      }
      lines.push_back(line);
      start = end + 2;
    }
    return lines;
  }

  ScratchDir dir{/*enter=*/false};
  std::function<void(termios&)> adjustTerminal;
};

TEST_F(Wochlauf, AMissingScheduleEndsTheRunAndLeavesNoFileBehind) {
  start();
  EXPECT_EQ(finish(), 0);
  const std::string out = output();
  EXPECT_NE(out.find("WOCHLAUF - Programme nach Wochentag starten.\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Verzeichnis: " + dir.driveForm() + "\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\r\n\r\nDatei WOCHLAUF.PRG existiert nicht.\r\nDatei bitte einrichten, siehe Webseite.\r\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no schedule, no log, no scratch listing";
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, AWholeRunWithSimpleBatchAndDirectoryModeEntries) {
  dir.write("night.bat", "printf 'batch %s %s' \"$1\" \"$(pwd)\" > batch.txt\n");
  dir.mkdir("Mein Prog");
  dir.write("Mein Prog/tool.sh", "#!/bin/sh\nprintf '%s %s' \"$(pwd)\" \"$*\" > ran.txt\n", true);
  const std::string program = "\"" + dir.driveForm("Mein Prog\\tool.sh") + "\" -x";
  dir.write("WOCHLAUF.PRG", schedule({
                                "; Wochenplan",
                                "Mo 0.5 pwd > simple.txt",
                                "MoDi 0.5 night.bat erster",
                                "Sa 0.5 echo nie > nie.txt",
                                "Mo 0.5 +" + program,
                                "Mo 0.5 pwd > danach.txt",
                            }));
  start();
  EXPECT_TRUE(waitFor("Es ist heute Mo, der 04.03.2024.\r\n"));
  EXPECT_EQ(finish(10000ms), 0);

  EXPECT_EQ(dir.read("simple.txt"), dir.path() + "\n");
  EXPECT_EQ(dir.read("batch.txt"), "batch erster " + dir.path());
  EXPECT_EQ(dir.read("Mein Prog/ran.txt"), dir / "Mein Prog" + " -x")
      << "a directory-mode program runs in its own directory";
  EXPECT_EQ(dir.read("Mein Prog/danach.txt"), dir / "Mein Prog" + "\n")
      << "a later simple entry runs where the directory-mode entry went";
  EXPECT_FALSE(dir.exists("nie.txt"));
  EXPECT_FALSE(dir.exists("Mein Prog/WOCHLAUF.LOG")) << "the log stays in the start directory";
  EXPECT_FALSE(dir.exists("wochlauf.dum"));

  const std::vector<std::string> expected = {
      "START 1.05",
      "C:",
      testing::quotedWhenBlank(dir.driveForm()),
      "Mo 2024-03-04",
      "  1 $pwd > simple.txt$",
      "  2 $night.bat erster$",
      "  3 $" + program + "$",
      "C:",
      "\"" + dir.driveForm("Mein Prog") + "\"",
      "tool.sh",
      "\"" + dir.driveForm("Mein Prog\\tool.sh") + "\"",
      "-x",
      "  4 $pwd > danach.txt$",
      "ENDE",
      "",
  };
  EXPECT_EQ(logLines(), expected);
  expectTerminalAsBefore();
}

// Nothing but dots from `text`'s start up to its first line end, and that
// line end there: no echo of a key typed at that point.
void expectDotsThenLineEnd(const std::string& text) {
  const std::size_t end = text.find("\r\n");
  ASSERT_NE(end, std::string::npos) << text;
  EXPECT_EQ(text.substr(0, end).find_first_not_of('.'), std::string::npos)
      << "the key was echoed:\n" << text;
}

TEST_F(Wochlauf, ADriveOfTheEnvironmentIsCurrentAtItsRootOnTheFirstVisit) {
  dir.mkdir("laufwerk d");
  // The drive stays current for every later entry, until the run's end
  // returns to the start drive and directory.
  dir.write("WOCHLAUF.PRG", schedule({"Mo 0.5 D:", "Mo 0.5 pwd > hier.txt", "Mo 0.5 pwd > danach.txt"}));
  start({}, Keyboard::Terminal, {"WOCHLAUF_DRIVE_D=" + dir / "laufwerk d"});
  EXPECT_EQ(finish(10000ms), 0);
  EXPECT_EQ(dir.read("laufwerk d/hier.txt"), dir / "laufwerk d" + "\n");
  EXPECT_EQ(dir.read("laufwerk d/danach.txt"), dir / "laufwerk d" + "\n");
  const auto log = logLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "ENDE") << "the return to the start drive and directory worked";
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, AKeyCutsTheCountdownShort) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 echo eins", "Mo 30 echo zwei > zwei.txt"}));
  start();
  ASSERT_TRUE(waitFor(kHint + "."));
  EXPECT_TRUE(inKeyMode()) << "no line editing and no echo while the tool waits for keys";
  const std::size_t firstKey = matchEnd();
  type("x");
  EXPECT_TRUE(waitFor("\r\necho zwei > zwei.txt\r\n", 3000ms));
  expectDotsThenLineEnd(outputFrom(firstKey));
  EXPECT_TRUE(waitFor(kHint + "."));
  const std::size_t secondKey = matchEnd();
  type("\r");
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_LT(elapsed(), 15s) << "two waits of 30 seconds were cut short";
  EXPECT_TRUE(dir.exists("zwei.txt"));
  const std::string afterEnter = outputFrom(secondKey);
  expectDotsThenLineEnd(afterEnter);
  EXPECT_EQ(afterEnter.find("\r\n\r\n"), std::string::npos) << "Enter was echoed:\n" << afterEnter;
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, EnterCutsTheCountdownShortWhereTheTerminalIgnoresCR) {
  // With IGNCR the terminal would drop Enter's CR before the tool saw it.
  adjustTerminal = [](termios& settings) { settings.c_iflag |= IGNCR; };
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 echo eins", "Mo 1 echo zwei > zwei.txt"}));
  start();
  ASSERT_TRUE(waitFor(kHint + "."));
  type("\r");
  EXPECT_TRUE(waitFor("\r\necho zwei > zwei.txt\r\n", 3000ms));
  EXPECT_EQ(finish(5000ms), 0);
  EXPECT_LT(elapsed(), 10s) << "the wait of 30 seconds was cut short";
  EXPECT_TRUE(dir.exists("zwei.txt"));
  EXPECT_NE(terminalNow().c_iflag & IGNCR, 0u) << "the user's setting is back";
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, AInTheCountdownEndsTheRunQuietly) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 echo eins", "Mo 1 echo zwei > zwei.txt"}));
  start();
  ASSERT_TRUE(waitFor(kHint + "."));  // the first dot comes after the flush
  type("A");
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_EQ(outputSinceMatch().find("Beliebige"), std::string::npos) << outputSinceMatch();
  EXPECT_EQ(outputSinceMatch().find("*Unterbrochen*"), std::string::npos) << outputSinceMatch();
  EXPECT_FALSE(dir.exists("zwei.txt"));
  const auto log = logLines();
  EXPECT_EQ(log.back(), "  1 $echo eins$") << "no closing lines";
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, ConfirmationModeTakesPUAndAButNoArrowKey) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 5 echo erster > erster.txt", "Mo 5 echo zweiter > zweiter.txt",
                                      "Mo 5 echo dritter > dritter.txt"}));
  start({"/p"});
  ASSERT_TRUE(waitFor("echo erster > erster.txt\r\n" + kPrompt + "\r\n"));
  // Cursor keys carry an "A" or a "B" in their bytes: neither may answer.
  typeAndWaitTaken("\x1b[A");
  type("\x1bOA\x1b[1;5A\x1b[D");
  EXPECT_EQ(readFor(300ms), "") << "the prompt waits without output";
  EXPECT_TRUE(running()) << "an arrow key ended the run";
  type("P");
  EXPECT_TRUE(waitFor(kHint + "...\r\n", 5000ms)) << "a 2-second countdown: 3 dots";
  EXPECT_TRUE(waitFor("echo zweiter > zweiter.txt\r\n" + kPrompt + "\r\n"));
  typeAtPrompt("u");
  EXPECT_TRUE(waitFor("echo dritter > dritter.txt\r\n" + kPrompt + "\r\n", 2000ms));
  typeAtPrompt("a");
  EXPECT_EQ(finish(3000ms), 0);

  EXPECT_TRUE(dir.exists("erster.txt"));
  EXPECT_FALSE(dir.exists("zweiter.txt"));
  EXPECT_FALSE(dir.exists("dritter.txt"));
  const auto log = logLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "  1 $echo erster > erster.txt$p");
  EXPECT_EQ(log.back(), "  2 $echo zweiter > zweiter.txt$u");
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, CtrlCInTheCountdownInterruptsTheRun) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 echo eins", "Mo 1 echo zwei > zwei.txt"}));
  start();
  ASSERT_TRUE(waitFor(kHint + "."));
  type("\x03");
  EXPECT_TRUE(waitFor("*Unterbrochen*\r\n" + kKeyPrompt, 3000ms));
  EXPECT_TRUE(waitForKeyWait());
  EXPECT_TRUE(running()) << "the key prompt waits for a key";
  EXPECT_TRUE(inKeyMode());
  typeAtPrompt("y");
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_FALSE(dir.exists("zwei.txt"));
  EXPECT_EQ(logLines().back(), "  1 $echo eins$");
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, CtrlCDuringACommandEndsTheRunRightAfterIt) {
  // The command ignores SIGINT, so it runs to its end; the run must not.
  const std::string command = "trap '' INT; sleep 1; echo fertig > fertig.txt";
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 " + command, "Mo 1 echo zwei > zwei.txt"}));
  start();
  ASSERT_TRUE(waitFor(command + "\r\n"));
  ASSERT_TRUE(waitForCommand("sleep")) << "the command's trap is set once its sleep runs";
  EXPECT_FALSE(inKeyMode()) << "a command gets the terminal in its normal mode";
  type("\x03");
  EXPECT_TRUE(waitFor("*Unterbrochen*\r\n" + kKeyPrompt, 4000ms));
  EXPECT_TRUE(dir.exists("fertig.txt")) << "the command was not cut short";
  EXPECT_EQ(output().find(kHint), std::string::npos) << "no countdown after the interrupted command";
  typeAtPrompt(" ");
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_FALSE(dir.exists("zwei.txt"));
  EXPECT_EQ(logLines().back(), "  1 $" + command + "$");
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, CtrlCEndsAnOrdinaryCommandAndThenTheRun) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 sleep 20", "Mo 1 echo zwei > zwei.txt"}));
  start();
  ASSERT_TRUE(waitFor("sleep 20\r\n"));
  ASSERT_TRUE(waitForCommand("sleep"));
  type("\x03");
  EXPECT_TRUE(waitFor("*Unterbrochen*\r\n" + kKeyPrompt, 3000ms));
  typeAtPrompt("\r");
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_LT(elapsed(), 10s);
  EXPECT_FALSE(dir.exists("zwei.txt"));
  expectTerminalAsBefore();
}

class WochlaufSignals : public Wochlauf, public ::testing::WithParamInterface<int> {};

TEST_P(WochlaufSignals, EndTheRunAsAnInterruptionWithoutTheKeyPrompt) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 echo eins", "Mo 1 echo zwei > zwei.txt"}));
  start();
  ASSERT_TRUE(waitFor(kHint + "."));
  ASSERT_TRUE(inKeyMode());
  kill(pid(), GetParam());
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_NE(outputSinceMatch().find("*Unterbrochen*"), std::string::npos) << outputSinceMatch();
  EXPECT_EQ(outputSinceMatch().find("Beliebige"), std::string::npos)
      << "asked to end, the tool waits for no key";
  EXPECT_FALSE(dir.exists("zwei.txt"));
  expectTerminalAsBefore();
}

INSTANTIATE_TEST_SUITE_P(TermAndHup, WochlaufSignals, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param == SIGTERM ? std::string("SIGTERM") : std::string("SIGHUP");
                         });

// Job control in the middle of a wait: Ctrl+Z (SIGTSTP) gives the terminal
// back as it was found, fg (SIGCONT) brings key mode back, and the wait goes
// on as before: the countdown's dots come, the prompt takes its answer.
TEST_F(Wochlauf, StoppedAndContinuedInAWaitTheTerminalAndTheWaitAreRight) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 6 echo eins > eins.txt", "Mo 1 echo zwei > zwei.txt"}));
  asJob_ = true;
  start({"/p"});
  ASSERT_TRUE(waitFor("echo eins > eins.txt\r\n" + kPrompt + "\r\n"));
  ASSERT_TRUE(waitForKeyWait());
  ASSERT_TRUE(inKeyMode());
  signalJob(SIGTSTP);
  ASSERT_TRUE(waitForToolState('T')) << "the stop signal did not stop the tool";
  EXPECT_TRUE(sameTerminalSettings(terminalNow(), initialTerminal())) << "stopped at the prompt";
  signalJob(SIGCONT);
  ASSERT_TRUE(waitForToolState('S'));
  EXPECT_TRUE(waitForKeyWait()) << "continued, the prompt waits for its answer again";
  EXPECT_TRUE(inKeyMode()) << "continued at the prompt";
  type("p");
  ASSERT_TRUE(waitFor(kHint + "."));

  signalJob(SIGTSTP);
  ASSERT_TRUE(waitForToolState('T'));
  EXPECT_TRUE(sameTerminalSettings(terminalNow(), initialTerminal())) << "stopped in the countdown";
  signalJob(SIGCONT);
  ASSERT_TRUE(waitForToolState('S'));
  EXPECT_TRUE(waitForTimedWait()) << "continued, the countdown waits for a key again";
  EXPECT_TRUE(inKeyMode()) << "continued in the countdown";
  // The countdown of 2 s goes on by itself and ends with its third dot.
  ASSERT_TRUE(waitFor("\r\necho zwei > zwei.txt\r\n" + kPrompt + "\r\n", 5000ms));
  EXPECT_NE(output().find(kHint + "...\r\necho zwei"), std::string::npos) << output();
  typeAtPrompt("a");
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_TRUE(dir.exists("eins.txt"));
  EXPECT_FALSE(dir.exists("zwei.txt"));
  expectTerminalAsBefore();
}

// The terminal goes away while a prompt waits. With SIGHUP the run is
// interrupted; the hang-up alone (SIGHUP ignored, as under nohup) must end
// it in the same way, at once and without spinning.
TEST_F(Wochlauf, AHangUpAtThePromptEndsTheRunAsAnInterruption) {
  for (const bool ignoreHangUp : {false, true}) {
    SCOPED_TRACE(ignoreHangUp ? "SIGHUP ignored" : "SIGHUP delivered");
    ignoreHangUp_ = ignoreHangUp;
    outputFile_ = "ausgabe.txt";  // the console's text outlives the terminal
    dir.write("WOCHLAUF.PRG", schedule({"Mo 5 echo eins > eins.txt"}));
    std::filesystem::remove(dir / "WOCHLAUF.LOG");
    std::filesystem::remove(dir / "ausgabe.txt");  // the last round's text
    start({"/p"});
    testing::waitUntil(
        [&] { return dir.read("ausgabe.txt").find(kPrompt) != std::string::npos; }, 5s);
    ASSERT_NE(dir.read("ausgabe.txt").find(kPrompt), std::string::npos);
    ASSERT_TRUE(waitForKeyWait());
    // From the hang-up to the end of the run.
    const double before = cpuSeconds();
    hangUp();
    EXPECT_EQ(finish(3000ms), 0);
    const double cpu = cpuSecondsAtEnd() - before;
    EXPECT_LT(cpu, 0.2) << "it spun after the hang-up";
    const std::string out = dir.read("ausgabe.txt");
    EXPECT_NE(out.find(kPrompt + "\n*Unterbrochen*"), std::string::npos) << out;
    EXPECT_EQ(out.find(kKeyPrompt), std::string::npos) << out;
    EXPECT_FALSE(dir.exists("eins.txt"));
    EXPECT_EQ(logLines().size(), 4u) << "the header only: no line for the unanswered entry";
  }
}

TEST_F(Wochlauf, ACountdownWithTheKeyboardAtItsEndSleepsOnTheClock) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 2 echo eins"}));
  start({}, Keyboard::ClosedPipe);
  ASSERT_TRUE(waitFor(kHint + "..."));
  EXPECT_LT(cpuSeconds(), 0.2) << "it spun through the wait";
  EXPECT_EQ(finish(), 0);
}

// The countdown's alarm is set by the clock the tool reads, here the one
// libfaketime fakes: it must ring by that clock, neither at once (a wait
// that spins) nor never, across midnight and at offsets from the real one.
TEST_F(Wochlauf, TheCountdownKeepsToAFakedClock) {
  for (const char* faked : {"@2024-03-04 23:59:58", "-2d", "+13h"}) {
    SCOPED_TRACE(faked);
    dir.write("WOCHLAUF.PRG", schedule({"MoDiMiDoFrSaSo 3 echo eins"}));
    start({}, Keyboard::Terminal, {std::string("FAKETIME=") + faked});
    ASSERT_TRUE(waitFor(kHint + "..", 5000ms));
    EXPECT_LT(cpuSeconds(), 0.2) << "it spun through the wait";
    EXPECT_TRUE(waitFor("..\r\n", 5000ms)) << "4 dots for a wait of 3 s:\n" << output();
    EXPECT_EQ(finish(), 0);
  }
}

// libfaketime rereads its setting from a file, as if the clock was set
// while the countdown waits: the next reading is an hour away from the
// start, before it (a day later by the midnight rule) or after the wait,
// and gets the last dot.
TEST_F(Wochlauf, AClockSetInTheCountdownEndsItWithOneMoreDot) {
  for (const char* setTo : {"@2024-03-04 09:00:00", "@2024-03-04 11:00:00"}) {
    SCOPED_TRACE(setTo);
    dir.write("uhr.rc", "@2024-03-04 10:00:00\n");
    dir.write("WOCHLAUF.PRG", schedule({"Mo 58 echo eins", "Mo 1 echo zwei > zwei.txt"}));
    testing::StartOptions options;
    options.directory = dir.path();
    options.fakeTime = false;
    options.environment = {"LD_PRELOAD=" + testing::fakeTimeLibrary(),
                           "FAKETIME_TIMESTAMP_FILE=" + dir / "uhr.rc", "FAKETIME_NO_CACHE=1"};
    options.keyboard = testing::Keyboard::Terminal;
    options.console = testing::Sink::KeyboardTerminal;
    options.errors = testing::Sink::SameAsConsole;
    BinaryRun::start(options);
    ASSERT_TRUE(waitFor(kHint + "."));
    const std::size_t dots = matchEnd() - 1;
    dir.write("uhr.rc", std::string(setTo) + "\n");
    ASSERT_TRUE(waitFor("\r\necho zwei > zwei.txt\r\n", 8000ms)) << output();
    const std::string line = outputFrom(dots);
    const std::size_t count = line.find("\r\n");
    expectDotsThenLineEnd(line);
    EXPECT_GE(count, 2u) << line;
    EXPECT_LT(count, 30u) << "the wait of 58 s ran out:\n" << line;
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(dir.exists("zwei.txt"));
    std::filesystem::remove(dir / "zwei.txt");
  }
}

TEST_F(Wochlauf, AHangUpInACountdownUnderNohupLetsTheRunGoOn) {
  ignoreHangUp_ = true;
  outputFile_ = "ausgabe.txt";
  dir.write("WOCHLAUF.PRG", schedule({"Mo 2 echo eins > eins.txt", "Mo 1 echo zwei > zwei.txt"}));
  start();
  testing::waitUntil(
      [&] { return dir.read("ausgabe.txt").find(kHint) != std::string::npos; }, 5s);
  hangUp();
  EXPECT_EQ(finish(8000ms), 0);
  EXPECT_TRUE(dir.exists("zwei.txt"));
  EXPECT_EQ(logLines().back(), "") << "the run ended normally";
  EXPECT_EQ(dir.read("ausgabe.txt").find("*Unterbrochen*"), std::string::npos);
}

TEST_F(Wochlauf, AHangUpAtTheKeyPromptEndsTheRun) {
  for (const bool ignoreHangUp : {false, true}) {
    SCOPED_TRACE(ignoreHangUp ? "SIGHUP ignored" : "SIGHUP delivered");
    ignoreHangUp_ = ignoreHangUp;
    dir.write("WOCHLAUF.PRG", schedule({"Mo 4000 echo nie"}));
    start();
    ASSERT_TRUE(waitFor(kKeyPrompt));
    ASSERT_TRUE(waitForKeyWait()) << "past the prompt's short pause";
    const double before = cpuSeconds();
    hangUp();
    EXPECT_EQ(finish(3000ms), 0);
    const double cpu = cpuSecondsAtEnd() - before;
    EXPECT_LT(cpu, 0.2) << "it spun after the hang-up";
  }
}

TEST_F(Wochlauf, CtrlBackslashRestoresTheTerminalBeforeTheProcessDies) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 echo eins"}));
  start();
  ASSERT_TRUE(waitFor(kHint + "."));
  ASSERT_TRUE(inKeyMode());
  type("\x1c");
  EXPECT_EQ(finish(3000ms), 128 + SIGQUIT);
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, TheStopReportEndsWithTheKeyPrompt) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 0.5 echo eins", "Mo 3601 echo zu lang"}));
  start();
  EXPECT_TRUE(waitFor("Wartezeit ist laenger als 1 Stunde.\r\nProgramm wird beendet!\r\n"));
  EXPECT_TRUE(waitFor("STOP in Zeile Keine Zeilennummer in Modul WOCHLAUF an Adresse "));
  EXPECT_TRUE(waitFor(kKeyPrompt));
  typeAtPrompt("q");
  EXPECT_EQ(finish(3000ms), 0);
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, NoKeyPromptWhenTheConsoleIsAnotherTerminal) {
  // The keyboard is the run's terminal, but what it writes goes to another
  // one: nobody who reads the prompt could answer it.
  dir.write("WOCHLAUF.PRG", schedule({"Mo 3601 echo zu lang"}));
  start({}, Keyboard::OtherTerminal);
  EXPECT_TRUE(waitFor("STOP in Zeile Keine Zeilennummer in Modul WOCHLAUF an Adresse "));
  EXPECT_EQ(finish(3000ms), 0) << "the run waited for a key";
  EXPECT_EQ(output().find("Beliebige"), std::string::npos) << output();
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, AShellThatCannotStartEndsTheRunWithStatus1) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 0.5 echo eins", "Mo 0.5 "}));
  start({}, Keyboard::Terminal, {"SHELL=" + dir / "no-such-shell"});
  EXPECT_TRUE(waitFor(kHint + "."));
  EXPECT_EQ(finish(3000ms), 1);
  EXPECT_NE(output().find(dir / "no-such-shell"), std::string::npos) << output();
  EXPECT_NE(output().find("Datei oder Verzeichnis nicht vorhanden"), std::string::npos) << output();
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, KeysFromAPipeAnswerTheCountdownAndThePrompt) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 echo erster > erster.txt", "Mo 5 echo zweiter > zweiter.txt",
                                      "Mo 5 echo dritter > dritter.txt"}));
  start({"/P"}, Keyboard::Pipe);
  ASSERT_TRUE(waitFor(kPrompt + "\n"));
  typeAtPrompt("p");
  ASSERT_TRUE(waitFor(kHint + "."));
  type("x");  // ends the 2-second countdown at once
  ASSERT_TRUE(waitFor(kPrompt + "\n"));
  typeAtPrompt("U");
  ASSERT_TRUE(waitFor(kPrompt + "\n"));
  typeAtPrompt("a");
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_TRUE(dir.exists("erster.txt"));
  EXPECT_FALSE(dir.exists("zweiter.txt"));
  EXPECT_FALSE(dir.exists("dritter.txt"));
  EXPECT_EQ(logLines().back(), "  2 $echo zweiter > zweiter.txt$u");
}

struct HelpRequest {
  const char* argument;
  const char* firstLine;
};
// A failing case names its argument, not the bytes of the record.
void PrintTo(const HelpRequest& request, std::ostream* out) { *out << request.argument; }

class WochlaufHelp : public Wochlauf, public ::testing::WithParamInterface<HelpRequest> {};

TEST_P(WochlaufHelp, StartsNothingAndTouchesNoFile) {
  // A schedule that would start something today, and a log a run would
  // append to.
  const std::string plan = schedule({"MoDiMiDoFrSaSo 1 echo gestartet > gestartet.txt"});
  const std::string log = "03-03-2024 10:00:00 START 1.05\r\n";
  dir.write("WOCHLAUF.PRG", plan);
  dir.write("WOCHLAUF.LOG", log);
  const auto hourAgo = std::filesystem::file_time_type::clock::now() - 1h;
  std::filesystem::last_write_time(dir / "WOCHLAUF.PRG", hourAgo);
  std::filesystem::last_write_time(dir / "WOCHLAUF.LOG", hourAgo);
  start({GetParam().argument}, Keyboard::Pipe);
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(output().rfind(std::string(GetParam().firstLine) + "\n", 0), 0u) << output();
  EXPECT_EQ(output().find("Siehe auch"), std::string::npos) << "no banner: no run";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"WOCHLAUF.LOG", "WOCHLAUF.PRG"}));
  EXPECT_EQ(dir.read("WOCHLAUF.PRG"), plan);
  EXPECT_EQ(dir.read("WOCHLAUF.LOG"), log);
  EXPECT_EQ(std::filesystem::last_write_time(dir / "WOCHLAUF.PRG"), hourAgo);
  EXPECT_EQ(std::filesystem::last_write_time(dir / "WOCHLAUF.LOG"), hourAgo);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WochlaufHelp,
    ::testing::Values(HelpRequest{"--help", "WOCHLAUF - Programme nach Wochentag starten."},
                      HelpRequest{"-h", "WOCHLAUF - Programme nach Wochentag starten."},
                      HelpRequest{"/?", "WOCHLAUF - Programme nach Wochentag starten."},
                      HelpRequest{"--version", "wochlauf 1.05"}),
    [](const ::testing::TestParamInfo<HelpRequest>& param) {
      std::string name;
      for (const char* c = param.param.argument; *c != '\0'; ++c)
        if ((*c >= 'a' && *c <= 'z') || *c == '?') name += *c == '?' ? 'Q' : *c;
      return name;
    });

TEST_F(Wochlauf, ConfirmationModeWithAnEmptyPipeEndsQuietly) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 5 echo erster > erster.txt"}));
  start({"/p"}, Keyboard::ClosedPipe);
  EXPECT_EQ(finish(3000ms), 0);
  const std::string out = output();
  EXPECT_EQ(out.substr(out.size() - kPrompt.size() - 1), kPrompt + "\n") << "nothing after the prompt";
  EXPECT_FALSE(dir.exists("erster.txt"));
  EXPECT_EQ(logLines().back(), "Mo 2024-03-04") << "no entry line, no closing lines";
}

}  // namespace
}  // namespace wochlauf::posix
