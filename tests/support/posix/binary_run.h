// Runs of the real binaries for the whole-binary tests: one environment for
// all of them, libfaketime for the date, a pseudo-terminal, pipes or files
// for the standard descriptors, and waits for what the tool is doing (read
// from /proc) rather than for a fixed time, so that a loaded machine only
// makes a run slower, never wrong.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace wochlauf::posix::testing {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where Debian's faketime package keeps libfaketime; "" when it is not
// installed. The runs preload it themselves (LD_PRELOAD and FAKETIME) rather
// than through the faketime wrapper.
std::string fakeTimeLibrary();

// The runs that need a date of their choice skip without libfaketime; on CI
// its absence is a fault of the set-up.
#define WOCHLAUF_NEED_FAKETIME()                                                        \
  do {                                                                                  \
    if (::wochlauf::posix::testing::fakeTimeLibrary().empty()) {                        \
      if (std::getenv("CI") != nullptr)                                                 \
        FAIL() << "libfaketime is missing (apt-get install faketime)";                  \
      GTEST_SKIP() << "libfaketime is missing (apt-get install faketime); these runs need it"; \
    }                                                                                   \
  } while (false)

// The run log's lines (split at CR LF) without the time stamps of the
// runs' date, Monday 4 March 2024 ("03-04-2024 10:00:01 ").
std::vector<std::string> logLinesWithoutStamps(const std::string& bytes);

// Asks `done` again every few milliseconds until it holds (true) or `limit`
// has passed (false).
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Standard input of the run.
enum class Keyboard {
  Terminal,    // a fresh 80x24 pseudo-terminal, the run's controlling terminal
  Pipe,        // a pipe the test writes to
  ClosedPipe,  // a pipe whose writer is gone from the start
  Null,        // /dev/null
  Closed,      // no descriptor 0 at all
};

// Standard output or standard error of the run.
enum class Sink {
  KeyboardTerminal,  // the keyboard's terminal
  OtherTerminal,     // a pseudo-terminal of its own
  Pipe,              // a pipe the harness reads
  SameAsConsole,     // (standard error only) wherever standard output goes
  UnreadPipe,        // a pipe nobody reads: its reader is gone from the start
  File,              // the file named in the options, created afresh
  Closed,            // no descriptor at all
};

struct StartOptions {
  std::string binary = WOCHLAUF_BINARY;
  std::vector<std::string> args;
  // Words in front of the binary, as a user's wrapper starts the tool: a
  // program by its full path and its arguments ("/usr/bin/flock", "LOG").
  std::vector<std::string> wrapper;
  std::string directory;  // where the run starts
  // NAME=value entries; they take the place of inherited ones of that name.
  std::vector<std::string> environment;
  bool fakeTime = true;  // Monday 4 March 2024, 10:00:00 UTC
  Keyboard keyboard = Keyboard::Null;
  Sink console = Sink::Pipe;
  Sink errors = Sink::Pipe;
  std::string consoleFile;  // for Sink::File
  std::string errorFile;
  // Changes the keyboard terminal's settings before the run, as a user's stty would.
  std::function<void(termios&)> adjustTerminal;
  // As a job control shell starts a job: the tool in a process group of its
  // own in the terminal's foreground, so that stop signals really stop it.
  bool asJob = false;
  bool ignoreHangUp = false;   // SIGHUP ignored, as nohup starts it
  std::vector<int> blocked;    // signals blocked when the tool starts
  bool pipeIgnored = false;    // SIGPIPE ignored when the tool starts
  long fileSizeLimit = -1;     // bytes, as ulimit -f sets it; -1 for none
  // A pipe {read, write}: the child waits for its end before it starts the
  // binary, so that runs started one by one begin together.
  const int* gate = nullptr;
};

bool sameTerminalSettings(const termios& a, const termios& b);

// One standard descriptor of a run's child: a descriptor to take over, a
// file to open, or none at all.
struct ChildEnd {
  int fd = -1;
  std::string file;
  int flags = 0;
  bool closed = false;
};

// What the child of a run is to make of its descriptors.
struct ChildSetup {
  ChildEnd in, out, err;
  bool errorsLikeConsole = false;
  int keyboardSlave = -1;
  std::vector<int> childSide;  // closed in the parent once the child has them
};

// One run of a binary. What it writes to the console and to the error
// output is read as it comes; the waits below look at the tool's process.
class BinaryRun {
 public:
  BinaryRun() = default;
  ~BinaryRun() { stop(); }
  BinaryRun(const BinaryRun&) = delete;
  BinaryRun& operator=(const BinaryRun&) = delete;

  // Starts the run (ending one before it that is still there).
  void start(const StartOptions& options);
  // Kills what is left of the run and closes its descriptors.
  void stop();

  // Reads what the run wrote to the console until `text` appears after the
  // last match.
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = 5000ms);
  // Reads on until the error output holds `text` (a notice the tool gives
  // while it goes on).
  bool waitForError(const std::string& text, std::chrono::milliseconds limit = 5000ms);
  void type(const std::string& bytes);
  // Every prompt throws away the keys typed before it was ready: a key meant
  // for it waits until the prompt waits for its answer.
  void typeAtPrompt(const std::string& bytes);
  // Types at a prompt and waits until the tool has read the bytes and waits
  // for the next key again.
  void typeAndWaitTaken(const std::string& bytes);
  void closeKeyboard();
  // The terminal as if its window was closed: the master side goes away.
  void hangUp();

  // Waits for the end of the run and reads its outputs to their end; gives
  // its exit status (-1 on timeout, 128 + n for a run ended by signal n).
  int finish(std::chrono::milliseconds limit = 5000ms);
  // What the run writes to the console within `span` (after the last match).
  std::string readFor(std::chrono::milliseconds span);

  std::string output() const { return console_; }
  const std::string& errors() const { return errors_; }
  std::string outputSinceMatch() const { return console_.substr(mark_); }
  // Where the last match ended, and what the run wrote from there on.
  std::size_t matchEnd() const { return mark_; }
  std::string outputFrom(std::size_t at) const { return console_.substr(at); }
  std::chrono::milliseconds elapsed() const;
  bool running();
  // The process started; in a job, the shell-like parent of the tool.
  pid_t pid() const { return pid_; }
  // The tool's own process.
  pid_t toolPid() const { return toolGroup_ > 0 ? toolGroup_ : pid_; }

  // Job control on a run started as a job: what a shell does for Ctrl+Z and fg.
  void signalJob(int sig) const;
  // The state letter of the tool's process in /proc ('T' when stopped).
  char toolState() const;
  bool waitForToolState(char wanted, std::chrono::milliseconds limit = 3000ms) const;
  // The tool asleep in a wait for input without a time limit: a prompt that
  // has thrown away what was typed before and waits for its answer.
  bool waitForKeyWait(std::chrono::milliseconds limit = 5000ms) const;
  // The tool asleep in a wait for input with a time limit (a countdown).
  bool waitForTimedWait(std::chrono::milliseconds limit = 5000ms) const;
  // A process of that name runs below the tool (the command it started).
  bool waitForCommand(const std::string& name, std::chrono::milliseconds limit = 5000ms) const;
  // CPU time the tool has used so far, from /proc (user + system); after
  // finish(), what the whole run used, its commands included.
  double cpuSeconds() const;
  double cpuSecondsAtEnd() const { return endCpu_; }
  // After finish(): how often the run gave up the processor of its own
  // accord (its sleeps and waits), -1 before.
  long wakeUpsAtEnd() const { return endWakeUps_; }

  // The keyboard terminal's settings, now and before the run.
  termios terminalNow() const;
  const termios& initialTerminal() const { return initial_; }
  bool inKeyMode() const;
  bool terminalAsBefore() const { return sameTerminalSettings(terminalNow(), initial_); }

 private:
  void openKeyboard(const StartOptions& options, ChildSetup& child);
  void openSink(Sink kind, const std::string& file, ChildSetup& child, ChildEnd& end, int& read);
  static void openTerminal(int& master, int& slave, ChildSetup& child);
  static void openPipe(int& childEnd, int& parentEnd, bool childWrites, ChildSetup& child);
  bool pump(Clock::time_point deadline);
  void closeParentSide();
  long long bytesRead() const;

  pid_t pid_ = -1;
  pid_t toolGroup_ = -1;
  int keyboardMaster_ = -1;  // the keyboard terminal's master side
  int input_ = -1;           // where typed keys go
  int consoleIn_ = -1;       // what the console shows comes from here
  int errorsIn_ = -1;
  termios initial_{};
  std::string console_;
  std::string errors_;
  std::size_t mark_ = 0;
  Clock::time_point started_;
  double endCpu_ = -1;
  long endWakeUps_ = -1;
};

}  // namespace wochlauf::posix::testing
