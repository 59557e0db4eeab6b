// Launch faults of the real wochlauf binary: what runs (and what must not)
// when directory changes fail or name no drive, when the schedule has LF line
// ends, when the console goes away, and what the started commands get of the
// tool's signal set-up. Each case asserts the console, the error output, the
// exit status and the run log line by line. The date is set with libfaketime
// (Monday 4 March 2024), as in the whole-run tests beside this file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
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

// The countdown cases wait for this text and one dot after it before they type or send anything,
// so the key or signal meets a countdown that is already on the console. It has to match the
// tool's prompt byte for byte, or the trigger is not found.
const std::string kHint = "(a) Abbruch Wochlauf, sonstige Taste sofort weiter";

// "{dir}" is the scratch directory, "{C}" the same in drive-letter form,
// "{dir2}" its first two characters.
std::string expand(std::string text, const ScratchDir& dir) {
  // With a scratch directory /tmp/abc, "{dir}" becomes "/tmp/abc" and "{dir2}" becomes "/t". The
  // closing brace is part of each field, so "{dir}" does not match inside "{dir2}".
  const std::pair<std::string, std::string> fields[] = {
      {"{dir2}", dir.path().substr(0, 2)}, {"{dir}", dir.path()}, {"{C}", dir.driveForm()}};
  for (const auto& [field, value] : fields) {
    std::size_t at = 0;
    while ((at = text.find(field, at)) != std::string::npos) {
      text.replace(at, field.size(), value);
      // The search goes on behind the inserted value. A value that held its own field would
      // otherwise be replaced again and again without end.
      at += value.size();
    }
  }
  return text;
}


// Builds the log block of a run that got to its end: four header lines, the entries, "ENDE" and an
// empty line. Cases whose run is broken off in the countdown have no "ENDE" and so spell their
// lines out instead of calling this. The arguments may still hold placeholders, which the test
// expands line by line.
Lines withHeader(const std::string& drive, const std::string& directory, Lines entries) {
  Lines lines{"START 1.05", drive, directory, "Mo 2024-03-04"};
  lines.insert(lines.end(), entries.begin(), entries.end());
  lines.push_back("ENDE");
  lines.push_back("");
  return lines;
}

// The signal lines of a /proc/<pid>/status text, as bit masks.
unsigned long long statusMask(const std::string& status, const char* key) {
  const auto at = status.find(key);
  // All bits set cannot equal the one- or two-signal masks the cases expect in "SigBlk:", so a
  // missing line fails that comparison. A result of 0 would look like a genuine empty mask.
  if (at == std::string::npos) return ~0ULL;
  // The conversion skips the blank space after the key, reads hexadecimal digits and stops at the
  // line's end, so the rest of the status text does no harm.
  return std::stoull(status.substr(at + std::strlen(key)), nullptr, 16);
}
// Signal n stands at bit n - 1 in the masks of /proc: SIGHUP, number 1, gives 0x1, and SIGPIPE,
// number 13 on Linux, gives 0x1000.
constexpr unsigned long long bit(int sig) { return 1ULL << (sig - 1); }

// How one case starts the tool and what happens to it on the way. A default-made one means pipes
// for all three streams, nothing blocked and no interference. The setters return the object
// itself, so a table row can chain them in one expression and have the result copied into its
// FaultCase.
struct RunSpec {
  std::string startIn;  // below the scratch directory; "" for itself
  std::vector<std::string> environment;
  bool terminal = false;     // keyboard and console a pseudo-terminal
  bool closedConsole = false;  // standard output a pipe nobody reads
  std::vector<int> blocked;  // blocked when the tool starts
  bool pipeIgnored = false;  // SIGPIPE ignored when the tool starts
  // Once the console shows `trigger`: type `keys`, or send `signal`.
  std::string trigger;
  // Typed only when `trigger` is set and has been seen; without a trigger these bytes are ignored,
  // and so is `signal`.
  std::string keys;
  // 0 means that no signal is sent.
  int signal = 0;

  RunSpec& in(std::string directory) { startIn = std::move(directory); return *this; }
  // Adds to the list, so a row can call it once for a drive and once for PATH. Placeholders in the
  // value are expanded in runTool.
  RunSpec& with(std::string variable) { environment.push_back(std::move(variable)); return *this; }
  RunSpec& onTerminal() { terminal = true; return *this; }
  RunSpec& consoleClosed() { closedConsole = true; return *this; }
  // Replaces the whole list, unlike with(), so all signals of a case go into one call.
  RunSpec& blocking(std::vector<int> signals) { blocked = std::move(signals); return *this; }
  RunSpec& pipeIgnoredAtStart() { pipeIgnored = true; return *this; }
  RunSpec& once(std::string text) { trigger = std::move(text); return *this; }
  RunSpec& type(std::string bytes) { keys = std::move(bytes); return *this; }
  RunSpec& send(int sig) { signal = sig; return *this; }
};

// What is left of a run for the checks. The status starts at -1, which no row accepts, and
// `terminalAsBefore` stays true for runs without a terminal so that the test can check it in every
// case.
struct RunResult {
  int status = -1;  // 128 + n for a run ended by signal n
  std::string console;
  std::string errors;  // the console's, for a terminal
  bool terminalAsBefore = true;
};

// Turns a RunSpec into start options, runs the tool, interferes once if a trigger is given, and
// collects the result. It checks nothing itself: a trigger that does not show up shows only in the
// console, log or files the test compares afterwards.
RunResult runTool(const ScratchDir& dir, const RunSpec& setup) {
  testing::StartOptions options;
  options.directory = dir.path() + (setup.startIn.empty() ? "" : "/" + setup.startIn);
  for (const auto& e : setup.environment) options.environment.push_back(expand(e, dir));
  options.blocked = setup.blocked;
  options.pipeIgnored = setup.pipeIgnored;
  if (setup.terminal) {
    options.keyboard = testing::Keyboard::Terminal;
    options.console = testing::Sink::KeyboardTerminal;
    // Both outputs share the terminal here, so error text is mixed into the console and the test
    // leaves out its separate comparison of the error output.
    options.errors = testing::Sink::SameAsConsole;
  } else {
    options.keyboard = testing::Keyboard::Pipe;
    options.console = setup.closedConsole ? testing::Sink::UnreadPipe : testing::Sink::Pipe;
    options.errors = testing::Sink::Pipe;
  }
  testing::BinaryRun run;
  run.start(options);
  // If the text does not appear in time, nothing is sent or typed, but the run is still waited for
  // below. An empty trigger skips the wait altogether.
  if (!setup.trigger.empty() && run.waitFor(setup.trigger, 20s)) {
    if (setup.signal != 0) kill(run.pid(), setup.signal);
    if (!setup.keys.empty()) run.type(setup.keys);
  }
  RunResult result;
  // This comes before the output is collected because `consoleEnd` is compared with the very last
  // bytes, some of which the tool writes only as it exits.
  result.status = run.finish(20s);
  result.console = run.output();
  result.errors = run.errors();
  result.terminalAsBefore = !setup.terminal || run.terminalAsBefore();
  return result;
}

// One row of the table, filled by position, so a new field in the middle shifts every row.
// Placeholders are expanded in the schedule, both console parts, the errors, the log and the names
// and contents of `files`, but not in `absent` or in the start directory's name.
struct FaultCase {
  const char* name;
  std::function<void(const ScratchDir&)> prepare;  // files, directories
  std::string schedule;                            // WOCHLAUF.PRG in the start directory
  RunSpec setup;
  std::string consoleHas;  // a part of the console, "" for no check
  std::string consoleEnd;  // how the console ends, "" for no check
  std::string errors;      // the whole error output
  Lines log;
  // Names count from the scratch directory, not from the start directory: a run started in "d/sub"
  // is checked through "d/where.txt".
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  std::vector<std::string> absent;
  std::function<void(const ScratchDir&)> verify;  // anything more
};
// A failing case names itself, not the bytes of the record.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// Leaves its trace beside the script, not in the current directory, so a wrongly started program
// is noticed wherever it was started from. For a script in "bin" the file to look for is
// "bin/ran.txt".
const std::string kMarker = "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n";
// Records the directory the program was started in, again beside the script, so the place of the
// file does not depend on the answer being tested.
const std::string kWhere = "#!/bin/sh\npwd > \"$(dirname \"$0\")/where.txt\"\n";
// A "shell" that copies its own process status over its script.
const std::string kStatusShell = "#!/bin/cp /proc/self/status\n";

// "C:\weit\" has 8 characters, so the whole is 128 long and exceeds the 120 named in the expected
// message.
std::string longDirectory() { return "C:\\weit\\" + std::string(120, 'x'); }

// Reads the file "shell" after the run, when the status text has taken the script's place. If the
// shell was never started, the script is still there, no "SigBlk:" is found and the first check
// fails. The blocked mask must match exactly; of the ignored signals only SIGPIPE is looked at.
void childSignals(const ScratchDir& dir, unsigned long long blocked, bool pipeIgnored) {
  const std::string status = dir.read("shell");
  EXPECT_EQ(statusMask(status, "SigBlk:"), blocked) << status;
  EXPECT_EQ((statusMask(status, "SigIgn:") & bit(SIGPIPE)) != 0, pipeIgnored) << status;
}

std::vector<FaultCase> faultCases() {
  // Makes the `prepare` step of a row. The inner function keeps copies of both lists because it
  // runs much later, inside the test, when the arguments given here are gone.
  const auto write = [](std::vector<std::pair<std::string, std::string>> files,
                        std::vector<std::string> dirs = {}) {
    return [files, dirs](const ScratchDir& dir) {
      for (const auto& d : dirs) dir.mkdir(expand(d, dir));
      for (const auto& [name, bytes] : files) {
        const std::string path = expand(name, dir);
        // Makes the parent directory from the part before the last slash: "cdrive/x/prog.sh" needs
        // "cdrive/x". Two files in "bin" ask for the same directory twice, so this relies on mkdir
        // accepting one that exists.
        if (const auto slash = path.rfind('/'); slash != std::string::npos) dir.mkdir(path.substr(0, slash));
        dir.write(path, bytes, true);
      }
    };
  };
  // There is no CR LF in it, so the tool takes the three lines as a single entry. The row expects
  // everything after "Mo 1 ", five characters and hence substr(5), as one command on the console
  // and in the log, yet only eins.txt may be written.
  const std::string lfSchedule =
      "Mo 1 echo eins > eins.txt\nDi 1 echo zwei > zwei.txt\nMo 1 echo drei > drei.txt\n";
  // In the log columns an entry line is the number, then the command between dollar signs. An
  // entry marked "+" adds its drive, directory, program, full path and an empty line:
  // "+C:\x\prog.sh" gives "C:", "C:\x", "prog.sh", "C:\x\prog.sh" and "". The drive line is simply
  // the first two characters, so "share\x.sh" logs "sh".
  return {
      {"a failed cd calls no program of the same name in the start directory",
       write({{"aufraeumen.sh", kMarker}}), "Mo 1 +C:\\gibtsnicht\\aufraeumen.sh\r\n", {}, "", "",
       "Ungueltiges Verzeichnis - C:\\gibtsnicht: Datei oder Verzeichnis nicht vorhanden\n",
       withHeader("C:", "{C}",
                  {"  1 $C:\\gibtsnicht\\aufraeumen.sh$", "C:", "C:\\gibtsnicht", "aufraeumen.sh",
                   "C:\\gibtsnicht\\aufraeumen.sh", ""}),
       {}, {"ran.txt"}, nullptr},
      {"a refused directory calls no program either", write({{"aufraeumen.sh", kMarker}}),
       "Mo 1 +" + longDirectory() + "\\aufraeumen.sh\r\n", {},
       "Der Pfad \"" + longDirectory() +
           "\" ist zu lang.\nDie Gesamtlaenge darf nicht mehr als 120 Zeichen betragen!\n"
           "DER PFAD WURDE NICHT AUSGEFUEHRT!\n",
       "", "",
       withHeader("C:", "{C}",
                  {"  1 $" + longDirectory() + "\\aufraeumen.sh$", "C:", longDirectory(),
                   "aufraeumen.sh", longDirectory() + "\\aufraeumen.sh", ""}),
       {}, {"ran.txt"}, nullptr},
      {"a program in a drive's root starts from that root",
       write({{"d/hello.sh", kWhere}}, {"d/sub"}), "Mo 1 +D:\\hello.sh\r\n",
       RunSpec().in("d/sub").with("WOCHLAUF_DRIVE_D={dir}/d"), "Verzeichnis: D:\\sub\n", "", "",
       withHeader("D:", "D:\\sub", {"  1 $D:\\hello.sh$", "D:", "D:", "hello.sh", "D:\\hello.sh", ""}),
       {{"d/where.txt", "{dir}/d\n"}}, {}, nullptr},
      // "sh" and "to" in PATH stand for whatever program a user might have of
      // that name: neither may run.
      {"the first two characters of a relative directory are no drive",
       write({{"share/x.sh", kWhere}, {"bin/sh", kMarker}, {"bin/to", kMarker}}),
       "Mo 1 +share\\x.sh\r\nMo 1 +tools\\x.sh\r\n",
       RunSpec().with("PATH={dir}/bin:/usr/bin:/bin"), "", "",
       "Ungueltiges Verzeichnis - tools: Datei oder Verzeichnis nicht vorhanden\n",
       withHeader("C:", "{C}",
                  {"  1 $share\\x.sh$", "sh", "share", "x.sh", "share\\x.sh", "",
                   "  2 $tools\\x.sh$", "to", "tools", "x.sh", "tools\\x.sh", ""}),
       {{"share/where.txt", "{dir}/share\n"}}, {"bin/ran.txt"}, nullptr},
      // Started outside every drive, the run names its directory by its POSIX
      // path and returns to it; before, the return ran "\t" as a command.
      {"a start directory outside every drive",
       write({{"cdrive/x/prog.sh", kWhere}, {"bin/t", kMarker}}), "Mo 1 +C:\\x\\prog.sh\r\n",
       RunSpec().with("WOCHLAUF_DRIVE_C={dir}/cdrive").with("PATH={dir}/bin:/usr/bin:/bin"),
       "Verzeichnis: {dir}\n", "", "",
       withHeader("{dir2}", "{dir}", {"  1 $C:\\x\\prog.sh$", "C:", "C:\\x", "prog.sh", "C:\\x\\prog.sh", ""}),
       {{"cdrive/x/where.txt", "{dir}/cdrive/x\n"}}, {"bin/ran.txt"}, nullptr},
      {"a start directory with a double quote is returned to",
       write({{"x/prog.sh", kWhere}}, {"a\"b"}), "Mo 1 +{C}\\x\\prog.sh\r\n", RunSpec().in("a\"b"),
       "Verzeichnis: {C}\\a\"b\n", "", "",
       withHeader("C:", "{C}\\a\"b",
                  {"  1 ${C}\\x\\prog.sh$", "C:", "{C}\\x", "prog.sh", "{C}\\x\\prog.sh", ""}),
       {{"x/where.txt", "{dir}/x\n"}}, {}, nullptr},
      {"a start directory with a carriage return is returned to",
       write({{"x/prog.sh", kWhere}}, {"a\rb"}), "Mo 1 +{C}\\x\\prog.sh\r\n", RunSpec().in("a\rb"),
       "Verzeichnis: {C}\\a\rb\n", "", "",
       withHeader("C:", "{C}\\a\rb",
                  {"  1 ${C}\\x\\prog.sh$", "C:", "{C}\\x", "prog.sh", "{C}\\x\\prog.sh", ""}),
       {{"x/where.txt", "{dir}/x\n"}}, {}, nullptr},
      {"a batch marker in a parameter calls the program, not the shell",
       write({{"x.bat", "echo aus der Batchdatei\n"}}), "Mo 1 cat x.bat > kopie.txt\r\n", {}, "",
       "", "", withHeader("C:", "{C}", {"  1 $cat x.bat > kopie.txt$"}),
       {{"kopie.txt", "echo aus der Batchdatei\n"}}, {}, nullptr},
      {"LF line ends: the first line only, and a note", nullptr, lfSchedule, {},
       "Es werden gestartet:\n" + lfSchedule.substr(5) + "\n", "",
       "Hinweis: WOCHLAUF.PRG hat Zeilenenden nur mit LF statt CR LF.\n"
       "Was nach dem ersten LF einer Zeile steht, wird nicht gestartet.\n"
       "Umwandeln mit: unix2dos WOCHLAUF.PRG  oder  sed -i 's/$/\\r/' WOCHLAUF.PRG\n",
       withHeader("C:", "{C}", {"  1 $" + lfSchedule.substr(5) + "$"}), {{"eins.txt", "eins\n"}},
       {"zwei.txt", "drei.txt"}, nullptr},
      {"bytes that are no UTF-8 go to /bin/sh raw, with a note on a UTF-8 terminal", nullptr,
       "Mo 0.5 echo B\x81ro > \"$(printf 'B\\201ro')\"\r\n", {},
       "Es werden gestartet:\necho B\x81ro", "",
       "Hinweis: WOCHLAUF.PRG enthaelt Zeichen, die kein UTF-8 sind (wohl von DOS oder Windows).\n"
       "Das Terminal zeigt sie falsch an; die Kommandos erhalten die Bytes unveraendert.\n"
       "Umwandeln mit: iconv -f CP850 -t UTF-8 WOCHLAUF.PRG > WOCHLAUF.PRG.neu  und dann "
       "umbenennen\n",
       withHeader("C:", "{C}", {"  1 $echo B\x81ro > \"$(printf 'B\\201ro')\"$"}),
       {{"B\x81ro", "B\x81ro\n"}}, {}, nullptr},
      {"a console nobody reads does not stop the run", nullptr,
       "Mo 0.5 echo eins > eins.txt\r\nMo 0.5 echo zwei > zwei.txt\r\n", RunSpec().consoleClosed(),
       "", "", "",
       withHeader("C:", "{C}", {"  1 $echo eins > eins.txt$", "  2 $echo zwei > zwei.txt$"}),
       {{"eins.txt", "eins\n"}, {"zwei.txt", "zwei\n"}}, {}, nullptr},
      {"commands get the signal mask the tool was started with", write({{"shell", kStatusShell}}),
       "Mo 0.5 \r\n", RunSpec().with("SHELL={dir}/shell").blocking({SIGHUP, SIGUSR1}), "", "", "",
       withHeader("C:", "{C}", {"  1 $$"}), {}, {},
       [](const ScratchDir& dir) { childSignals(dir, bit(SIGHUP) | bit(SIGUSR1), false); }},
      {"commands keep SIGPIPE ignored when the tool was started so",
       write({{"shell", kStatusShell}}), "Mo 0.5 \r\n",
       RunSpec().with("SHELL={dir}/shell").blocking({SIGUSR2}).pipeIgnoredAtStart(), "", "", "",
       withHeader("C:", "{C}", {"  1 $$"}), {}, {},
       [](const ScratchDir& dir) { childSignals(dir, bit(SIGUSR2), true); }},
      // The line the countdown left open is ended at the tool's exit.
      {"after a in the countdown the console line is ended", nullptr,
       "Mo 30 echo eins\r\nMo 1 echo zwei > zwei.txt\r\n",
       RunSpec().once(kHint + ".").type("a"), "", ".\n", "",
       {"START 1.05", "C:", "{C}", "Mo 2024-03-04", "  1 $echo eins$"}, {}, {"zwei.txt"}, nullptr},
      {"on a terminal too, which is left as it was found", nullptr,
       "Mo 30 echo eins\r\nMo 1 echo zwei > zwei.txt\r\n",
       RunSpec().onTerminal().once(kHint + ".").type("a"), "", ".\r\n", "",
       {"START 1.05", "C:", "{C}", "Mo 2024-03-04", "  1 $echo eins$"}, {}, {"zwei.txt"}, nullptr},
      {"after an interruption without the key prompt the console line is ended", nullptr,
       "Mo 30 echo eins\r\nMo 1 echo zwei > zwei.txt\r\n",
       RunSpec().once(kHint + ".").send(SIGTERM), "", "*Unterbrochen*\n", "",
       {"START 1.05", "C:", "{C}", "Mo 2024-03-04", "  1 $echo eins$"}, {}, {"zwei.txt"}, nullptr},
  };
}

class LaunchFaults : public ::testing::TestWithParam<FaultCase> {};

// Sets up the files, runs the tool once and compares every trace it left. Most checks are EXPECT,
// so one failing run still reports its console, log and files together.
TEST_P(LaunchFaults, RunAsTheyShould) {
  WOCHLAUF_NEED_FAKETIME();
  const FaultCase& c = GetParam();
  ScratchDir dir(/*enter=*/false);
  // Rows that need no files pass nullptr, and calling an empty std::function would throw.
  if (c.prepare) c.prepare(dir);
  const std::string start = c.setup.startIn.empty() ? "" : c.setup.startIn + "/";
  // Follows the preparation, which may have made this directory already, and precedes the
  // schedule, which is written into it.
  if (!c.setup.startIn.empty()) dir.mkdir(c.setup.startIn);
  dir.write(start + "WOCHLAUF.PRG", expand(c.schedule, dir));

  const RunResult run = runTool(dir, c.setup);
  // Holds for every row, also those with a failed directory change, a key press or SIGTERM; a case
  // that should end otherwise needs a field of its own.
  EXPECT_EQ(run.status, 0) << run.console << run.errors;
  if (!c.consoleHas.empty()) {
    EXPECT_NE(run.console.find(expand(c.consoleHas, dir)), std::string::npos) << run.console;
  }
  if (!c.consoleEnd.empty()) {
    const std::string end = expand(c.consoleEnd, dir);
    // Must stop the test when the console is too short: the unsigned subtraction in the next check
    // would wrap round and substr would throw.
    ASSERT_GE(run.console.size(), end.size()) << run.console;
    EXPECT_EQ(run.console.substr(run.console.size() - end.size()), end) << run.console;
  }
  if (!c.setup.terminal) {
    EXPECT_EQ(run.errors, expand(c.errors, dir));
  }
  EXPECT_TRUE(run.terminalAsBefore);

  Lines log;
  for (const auto& line : c.log) log.push_back(expand(line, dir));
  // The whole log is compared, so an extra line, a missing one or a changed order fails the case.
  EXPECT_EQ(testing::logLinesWithoutStamps(dir.read(start + "WOCHLAUF.LOG")), log);
  for (const auto& [name, content] : c.files)
    EXPECT_EQ(dir.read(expand(name, dir)), expand(content, dir)) << name;
  for (const auto& name : c.absent) EXPECT_FALSE(dir.exists(name)) << name;
  // The tool's scratch file must be gone from the start directory however the run ended,
  // broken-off runs included.
  EXPECT_FALSE(dir.exists(start + "wochlauf.dum"));
  if (c.verify) c.verify(dir);
}

// Makes a test name from the row's sentence, since GoogleTest takes no blanks or punctuation
// there. "a failed cd" becomes "AFailedCd". Names must be unique, so two rows may not differ in
// punctuation or blanks alone.
std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      // Only the first letter after a gap is raised and the others stay as written, so "LF line
      // ends" becomes "LFLineEnds".
      name.push_back(upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

// The rows are built before any test has its scratch directory, which is why they carry
// placeholders instead of real paths.
INSTANTIATE_TEST_SUITE_P(Table, LaunchFaults, ::testing::ValuesIn(faultCases()), caseName);

}  // namespace
}  // namespace wochlauf::posix
