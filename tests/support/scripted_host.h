// A host for whole-run tests: files live in memory (so run log bytes can be
// compared exactly), the clock only moves when the run reads it or waits, and
// keys and interruption requests arrive at scripted clock readings. Every
// console text and every command handed to the interpreter is recorded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/machine_view.h"

namespace wochlauf::testing {

class ScriptedHost : public HostServices {
 public:
  // Clock, in seconds since 1970-01-01 00:00 of the local calendar.
  double now = 0;
  double tickPerTimeRead = 0;   // how far each timeText call moves the clock
  double secondsPerCommand = 0;  // how long each command "runs"
  // A run that waits longer than this, added up over the host's life, or
  // waits for a key that no script will ever give, would wait forever on a
  // real console: the host throws WaitsForever instead.
  double longestWait = 2 * 86400;
  struct WaitsForever {};
  // How often the run gave up the processor (every wait and pause counts).
  long wakeUps = 0;
  void setClock(int year, unsigned month, unsigned day, int hour = 8,
                int minute = 0, double second = 0);

  // Keys become available once the clock has reached `at`. "\0H" style
  // two-character keys are fine.
  void keyAt(double at, const std::string& key);
  void keyNow(const std::string& key) { keyAt(now, key); }
  // The key is waiting before the given command has finished (typed while it
  // ran); `command` is matched exactly.
  void keyDuring(const std::string& command, const std::string& key);
  void breakAt(double at);
  // Once the clock reaches `at` it is set by `by` seconds (back when
  // negative), as a user setting the time would. A wait for a clock reading
  // then goes on as a real host's does: it ends when the set clock reaches
  // the reading, or a second after the moment it was first to end, which
  // ever comes first.
  void clockSetAt(double at, double by);
  void breakDuring(const std::string& command);
  bool keyboardEnds = false;      // true: no more keys once the script is used up
  // A key source that never runs dry (a pipe fed by `yes`): when set, every
  // poll that finds no scripted key gives this one. A run that takes more
  // than a million of them would never have ended: DrainsForever.
  std::string endlessKey;
  long endlessKeysTaken = 0;
  struct DrainsForever {};
  // The terminal hangs up at this clock reading: keyboard input ends, and
  // once a prompt asks keyboardEnded the host asks for an interruption (as
  // SIGHUP would). The console is no longer interactive.
  std::optional<double> hangUpAt;
  bool consoleIsInteractive = true;
  bool utf8Console = false;       // ownText converts code page 437 to UTF-8

  // Command interpreter. "dir >wochlauf.dum" writes `listing` (unless
  // writeListing is false); `onCommand` runs for every command after that.
  std::string listing;
  bool writeListing = true;
  std::function<void(const std::string&)> onCommand;
  // What a command writes to the console, by command text; the console's
  // column after the command is where that output left it.
  std::map<std::string, std::string> printedBy;
  std::string directory = "C:\\WORK";  // what currentDirectory() answers
  NameQuoting quoting = kCmdNameQuoting;  // nameQuoting()
  // What was typed after the program name; commandTail() hands it over as
  // every host does: leading blanks removed, letters as typed.
  std::string tail;

  // Files by name, and faults to inject.
  std::map<std::string, std::string> files;
  // Names under which something other than a regular file stands (a
  // directory, a FIFO, a link that the scratch file must not follow); they
  // are not in `files`, and nothing can open or claim them.
  std::map<std::string, FileKind> nonFiles;
  std::set<std::string> unopenable;   // open for reading/appending fails
  std::set<std::string> unreadable;   // readBytes fails
  std::set<std::string> unwritable;   // writeBytes fails
  std::set<std::string> undeletable;  // deleteFile and releaseScratchFile fail
  bool scratchBusy = false;           // claimScratchFile: another run keeps the name
  // What trustworthy() finds for a name; every other name is trusted.
  std::map<std::string, FileTrust> distrusted;
  std::vector<std::string> trustAsked;  // every name trustworthy() was asked for
  std::set<std::string> failingCommands;  // runCommand throws HostFailure
  // Drive or directory changes that do not take effect: runCommand writes
  // the host's message to the error output and answers ChangeFailed.
  std::set<std::string> failingChanges;
  // When set, every command is answered as this machine would answer it: a
  // change it cannot make fails as a failing change does.
  std::unique_ptr<MachineView> machine;

  // What happened.
  enum class Kind { Line, Text, Error };
  struct ConsoleEvent {
    Kind kind;
    std::string text;
    double at;
  };
  std::vector<ConsoleEvent> console;
  std::vector<std::string> commands;
  std::size_t openFileCount() const { return open_.size(); }
  bool scratchClaimed() const { return !claimed_.empty(); }
  // Every deleteFile and releaseScratchFile, by name.
  std::vector<std::string> deleted;

  // The console as a text: lines end with "\n", writeText adds no line end.
  std::string transcript() const;
  // The console as the user would see it, one row per line of 80 columns:
  // with the breaks of the 80-column rule, the console's own wrap of longer
  // lines, the output of commands (printedBy) and the error lines.
  const std::vector<std::string>& screen() const { return rows_; }
  // The clock reading as timeText shows it, and its second of the day.
  std::string timeTextAt(double at) const;

  ScriptedHost();

  // HostInterpreter
  CommandOutcome runCommand(const std::string& text) override;
  NameQuoting nameQuoting() override { return quoting; }
  std::string currentDirectory() override { return directory; }
  // HostConsole
  void writeLine(const std::string& text) override;
  void writeText(const std::string& text) override;
  void writeError(const std::string& text) override;
  std::string ownText(std::string_view cp437) override;
  // HostKeyboard
  std::string pollKey() override;
  bool breakRequested() override;
  bool keyboardEnded() override;
  bool interactiveConsole() override { return consoleIsInteractive && !hungUp(); }
  void waitForKeyOrSecond(long secondOfDay) override;
  void waitForKey() override;
  void pause(int milliseconds) override;
  // HostClock
  std::string dateText() override;
  std::string timeText() override;
  // HostCommandLine
  std::string commandTail() override;
  // HostFiles
  FileId openForReading(const std::string& name) override;
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override;
  FileId openForAppending(const std::string& name) override;
  void writeBytes(FileId file, std::string_view bytes) override;
  FileStatus fileStatus(const std::string& name) override;
  void deleteFile(const std::string& name) override;
  bool claimScratchFile(const std::string& name) override;
  void releaseScratchFile() override;
  void closeFile(FileId file) override;
  FileTrust trustworthy(const std::string& name) override;
  void closeAllFiles() override;

 private:
  struct OpenFile {
    std::string name;
    std::size_t position;
  };
  struct Timed {
    double at;
    std::string key;
  };
  void show(std::string_view text);
  // Moves the clock on to `until`, or to the first key or break before it.
  void sleepUntil(double until);
  // The first key, break or hang-up before `until`, else `until`.
  double firstEventBefore(double until) const;
  void passTime(double until);
  void applyClockSettings();
  long readingAt(double at) const;
  bool hungUp() const { return hangUpAt && now >= *hangUpAt; }
  // A wait would return at once: a key or a break is waiting.
  bool nothingToWaitFor() const;
  void noticeHangUp();
  bool inputEnded() const;
  bool hangUpReported_ = false;
  void newRow();
  std::vector<std::string> rows_{std::string()};
  int column_ = 0;
  double waited_ = 0;
  std::vector<Timed> keys_;  // in the order they were scripted
  std::vector<double> breaks_;
  std::vector<std::pair<double, double>> clockSettings_;  // at, by; in order
  std::multimap<std::string, std::string> keysDuring_;
  std::multiset<std::string> breaksDuring_;
  std::map<FileId, OpenFile> open_;
  FileId nextId_ = 1;
  std::string claimed_;
};

// Texts the tool writes, in code page 437, as the tests compare them.
inline const std::string kCountdownHint =
    "(a) Abbruch Wochlauf, sonstige Taste sofort weiter";
inline const std::string kConfirmationPrompt =
    "Obiges Programm starten (p), \x81" "bergehen (u), WOCHLAUF abbrechen (a)";
inline const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\x81" "cken";

// The example schedule of the documentation: two entries on a Monday, none on
// a Saturday (wait 0) or a Tuesday (wait "abc").
inline const std::string kWorkedExampleSchedule =
    "; Wochenplan: Tage, Wartezeit in Sekunden, Kommando\r\n"
    "MoDiMiDoFr  5   c:\\batch\\backup.bat\r\n"
    "\r\n"
    "Mo,Fr      30   +\"C:\\Programme\\Viren Scan\\scan.exe\" /alle\r\n"
    "So        120   defrag c: -f\r\n"
    "Sa          0   c:\\batch\\test.bat\r\n"
    "Di   abc   notepad\r\n";

// The German listing header as a DOS interpreter writes it, for `directory`.
std::string germanListing(const std::string& directory);

}  // namespace wochlauf::testing
