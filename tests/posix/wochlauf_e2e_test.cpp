// Whole runs of the real wochlauf binary: in a pseudo-terminal, as a user at
// the console sees it, or with the keyboard and the console redirected. The
// date is set with libfaketime (Debian's faketime package), so the runs fall
// on Monday 4 March 2024 whatever the machine's clock says.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <glob.h>
#include <poll.h>
#include <pty.h>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/fake_time_posix.h"
#include "support/scratch_dir_posix.h"

extern char** environ;

namespace wochlauf::posix {
namespace {

using testing::fakeTimeLibrary;
using testing::ScratchDir;
using Clock = std::chrono::steady_clock;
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

bool sameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// One run of the tool, started in the test's scratch directory.
class Wochlauf : public ::testing::Test {
 protected:
  // Terminal: keyboard and console are one pseudo-terminal. OtherTerminal:
  // the keyboard is one (the controlling terminal), the console another.
  enum class Keyboard { Terminal, OtherTerminal, Pipe, ClosedPipe };

  void SetUp() override {
    library_ = fakeTimeLibrary();
    if (library_.empty()) {
      if (std::getenv("CI") != nullptr) FAIL() << "libfaketime is missing (apt-get install faketime)";
      GTEST_SKIP() << "libfaketime is missing (apt-get install faketime); these runs need it";
    }
  }

  void TearDown() override {
    if (toolGroup_ > 0) kill(-toolGroup_, SIGKILL);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
    if (input_ >= 0 && input_ != output_) close(input_);
  }

  // Starts the binary with `args`. With Keyboard::Terminal both ends are a
  // fresh 80x24 pseudo-terminal that is the run's controlling terminal;
  // otherwise standard input is a pipe (closed at once for ClosedPipe) and
  // standard output a pipe too. `adjustTerminal`, when set, changes the
  // keyboard terminal's settings before the run starts, as a user's stty would.
  void start(std::vector<std::string> args = {}, Keyboard keyboard = Keyboard::Terminal,
             std::vector<std::string> extraEnvironment = {}) {
    if (pid_ > 0) {  // a run before that did not end
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    // The first of two entries of a name is the one getenv finds.
    std::vector<std::string> env = extraEnvironment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("WOCHLAUF_DRIVE_", 0) == 0 || entry.rfind("LC_", 0) == 0 ||
          entry.rfind("LANG=", 0) == 0 || entry.rfind("TZ=", 0) == 0 ||
          entry.rfind("FAKETIME", 0) == 0 || entry.rfind("LD_PRELOAD=", 0) == 0 ||
          entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("SHELL=", 0) == 0) {
        continue;
      }
      env.push_back(entry);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
    env.push_back("LD_PRELOAD=" + library_);
    env.push_back("FAKETIME=@2024-03-04 10:00:00");
    env.push_back("TZ=UTC0");
    env.push_back("LC_ALL=C.UTF-8");
    env.push_back("SHELL=/bin/sh");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    args.insert(args.begin(), WOCHLAUF_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int childIn = -1, childOut = -1;
    if (keyboard == Keyboard::Terminal || keyboard == Keyboard::OtherTerminal) {
      winsize size{};
      size.ws_row = 24;
      size.ws_col = 80;
      int slave = -1;
      ASSERT_EQ(openpty(&input_, &slave, nullptr, nullptr, &size), 0);
      ASSERT_EQ(fcntl(input_, F_SETFD, FD_CLOEXEC), 0);
      if (adjustTerminal) {
        termios settings{};
        ASSERT_EQ(tcgetattr(slave, &settings), 0);
        adjustTerminal(settings);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &settings), 0);
      }
      ASSERT_EQ(tcgetattr(slave, &initial_), 0);
      childIn = childOut = slave;
      output_ = input_;
      if (keyboard == Keyboard::OtherTerminal) {
        ASSERT_EQ(openpty(&output_, &childOut, nullptr, nullptr, &size), 0);
        ASSERT_EQ(fcntl(output_, F_SETFD, FD_CLOEXEC), 0);
      }
    } else {
      int in[2], out[2];
      ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
      ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
      childIn = in[0];
      input_ = in[1];
      childOut = out[1];
      output_ = out[0];
      if (keyboard == Keyboard::ClosedPipe) {
        close(input_);
        input_ = -1;
      }
    }
    const bool terminal = keyboard == Keyboard::Terminal || keyboard == Keyboard::OtherTerminal;
    const std::string where = dir.path();
    started_ = Clock::now();
    const std::string outputFile = outputFile_.empty() ? "" : dir / outputFile_;
    const bool asJob = asJob_ && terminal;
    const bool ignoreHangUp = ignoreHangUp_;
    const int master = terminal ? output_ : -1;
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (terminal) {
        close(master);  // else the terminal could never hang up
        setsid();
        ioctl(childIn, TIOCSCTTY, 0);
      }
      dup2(childIn, 0);
      dup2(childOut, 1);
      dup2(childOut, 2);
      if (childIn > 2) close(childIn);
      if (childOut > 2 && childOut != childIn) close(childOut);
      if (!outputFile.empty()) {
        const int file = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, 1);
        close(file);
      }
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (chdir(where.c_str()) != 0) _exit(126);
      if (ignoreHangUp) signal(SIGHUP, SIG_IGN);  // as nohup starts it
      if (asJob) runAsForegroundJob();
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(childIn);
    if (childOut != childIn) close(childOut);
    if (asJob) {
      // The job's group becomes the terminal's foreground group.
      const auto deadline = Clock::now() + 5s;
      for (;;) {
        toolGroup_ = tcgetpgrp(output_);
        if ((toolGroup_ > 0 && toolGroup_ != pid_) || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(1ms);
      }
      ASSERT_TRUE(toolGroup_ > 0 && toolGroup_ != pid_) << "the job never came to the foreground";
    }
  }

  // In the forked child, as a job control shell does: this process stays
  // the session leader, the tool runs as a child in a process group of its
  // own in the foreground, so that a stop signal really stops it (in an
  // orphaned group, as a session leader's is, the kernel drops it). Only
  // the tool's process returns.
  static void runAsForegroundJob() {
    signal(SIGHUP, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(0, getpgrp());
      signal(SIGTTOU, SIG_DFL);
      signal(SIGHUP, SIG_DFL);
      return;
    }
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  // Job control on the tool started with asJob(): what a shell does for
  // Ctrl+Z and fg.
  void signalJob(int sig) const { ASSERT_EQ(kill(-toolGroup_, sig), 0); }
  // The state letter of the tool's process in /proc ('T' when stopped).
  char toolState() const {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(toolGroup_) + "/stat").c_str(), "r");
    if (stat == nullptr) return '?';
    int pid = 0;
    char name[256] = {};
    char state = '?';
    if (std::fscanf(stat, "%d (%255[^)]) %c", &pid, name, &state) != 3) state = '?';
    std::fclose(stat);
    return state;
  }
  bool waitForToolState(char wanted, std::chrono::milliseconds limit = 3000ms) const {
    const auto deadline = Clock::now() + limit;
    while (toolState() != wanted) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  // CPU time the tool has used so far, from /proc (user + system ticks).
  double toolCpuSeconds(pid_t pid) const {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    if (!read) return -1;
    const char* after = std::strrchr(line, ')');
    unsigned long user = 0, system = 0;
    if (after == nullptr ||
        std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) != 2)
      return -1;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // The terminal as if its window was closed: the master side goes away.
  void hangUp() {
    close(output_);
    output_ = input_ = -1;
  }

  // Set before start().
  bool asJob_ = false;
  bool ignoreHangUp_ = false;
  std::string outputFile_;  // standard output into this file of the scratch directory

  // Reads what the run wrote until `text` appears after the last match.
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      const auto at = seen_.find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      if (Clock::now() >= deadline || !pump(deadline)) {
        ADD_FAILURE() << "no \"" << text << "\" after:\n" << seen_.substr(mark_);
        return false;
      }
    }
  }

  void type(const std::string& bytes) {
    ASSERT_GE(input_, 0);
    ASSERT_EQ(write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Every prompt throws away the keys typed before it was ready; a key meant
  // for it waits until the prompt surely has.
  void typeAtPrompt(const std::string& bytes, std::chrono::milliseconds settle = 300ms) {
    std::this_thread::sleep_for(settle);
    type(bytes);
  }

  void closeKeyboard() {
    if (input_ >= 0 && input_ != output_) close(input_);
    input_ = -1;
  }

  // Waits for the end of the run and gives its exit status (-1 on timeout,
  // 128 + n for a run ended by signal n).
  int finish(std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    for (;;) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (Clock::now() >= deadline) {
        ADD_FAILURE() << "the run did not end; its output:\n" << seen_;
        return -1;
      }
      pump(std::min(deadline, Clock::now() + 50ms));
    }
    pid_ = -1;
    while (pump(Clock::now() + 100ms)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The keyboard terminal's settings.
  termios terminalNow() const {
    termios now{};
    tcgetattr(input_, &now);  // a master reads its slave's settings
    return now;
  }
  bool inKeyMode() const {
    const termios now = terminalNow();
    return (now.c_lflag & (ICANON | ECHO)) == 0 && (now.c_lflag & ISIG) != 0;
  }
  const termios& initialTerminal() const { return initial_; }
  void expectTerminalAsBefore() const {
    EXPECT_TRUE(sameTerminalSettings(terminalNow(), initial_))
        << "lflag now " << std::hex << terminalNow().c_lflag << ", before " << initial_.c_lflag;
  }

  // What the run writes within `span` (after the last match).
  std::string readFor(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until && pump(until)) {
    }
    return seen_.substr(mark_);
  }

  std::string output() const { return seen_; }
  std::string outputSinceMatch() const { return seen_.substr(mark_); }
  // Where the last match ended, and what the run wrote from there on.
  std::size_t matchEnd() const { return mark_; }
  std::string outputFrom(std::size_t at) const { return seen_.substr(at); }
  std::chrono::milliseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
  }
  bool running() { return waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t pid() const { return pid_; }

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

 private:
  // Reads what is there until `deadline`; false at the end of the output.
  bool pump(Clock::time_point deadline) {
    if (output_ < 0) return false;  // hung up by the test
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{output_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::max<long>(0, left.count())));
    if (ready <= 0) return ready == 0 || errno == EINTR;
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO from a master whose slave is gone
    seen_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  std::string library_;
  pid_t toolGroup_ = -1;
  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
  termios initial_{};
  std::string seen_;
  std::size_t mark_ = 0;
  Clock::time_point started_;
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
  typeAtPrompt("\x1b[A");
  std::this_thread::sleep_for(200ms);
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
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(running()) << "the key prompt waits for a key";
  EXPECT_TRUE(inKeyMode());
  typeAtPrompt("y", 800ms);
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
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(inKeyMode()) << "a command gets the terminal in its normal mode";
  type("\x03");
  EXPECT_TRUE(waitFor("*Unterbrochen*\r\n" + kKeyPrompt, 4000ms));
  EXPECT_TRUE(dir.exists("fertig.txt")) << "the command was not cut short";
  EXPECT_EQ(output().find(kHint), std::string::npos) << "no countdown after the interrupted command";
  typeAtPrompt(" ", 800ms);
  EXPECT_EQ(finish(3000ms), 0);
  EXPECT_FALSE(dir.exists("zwei.txt"));
  EXPECT_EQ(logLines().back(), "  1 $" + command + "$");
  expectTerminalAsBefore();
}

TEST_F(Wochlauf, CtrlCEndsAnOrdinaryCommandAndThenTheRun) {
  dir.write("WOCHLAUF.PRG", schedule({"Mo 30 sleep 20", "Mo 1 echo zwei > zwei.txt"}));
  start();
  ASSERT_TRUE(waitFor("sleep 20\r\n"));
  std::this_thread::sleep_for(300ms);
  type("\x03");
  EXPECT_TRUE(waitFor("*Unterbrochen*\r\n" + kKeyPrompt, 3000ms));
  typeAtPrompt("\r", 800ms);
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
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(inKeyMode());
  signalJob(SIGTSTP);
  ASSERT_TRUE(waitForToolState('T')) << "the stop signal did not stop the tool";
  EXPECT_TRUE(sameTerminalSettings(terminalNow(), initialTerminal())) << "stopped at the prompt";
  signalJob(SIGCONT);
  ASSERT_TRUE(waitForToolState('S'));
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(inKeyMode()) << "continued at the prompt";
  type("p");
  ASSERT_TRUE(waitFor(kHint + "."));

  signalJob(SIGTSTP);
  ASSERT_TRUE(waitForToolState('T'));
  EXPECT_TRUE(sameTerminalSettings(terminalNow(), initialTerminal())) << "stopped in the countdown";
  signalJob(SIGCONT);
  ASSERT_TRUE(waitForToolState('S'));
  std::this_thread::sleep_for(100ms);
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
    const auto deadline = Clock::now() + 5s;
    while (dir.read("ausgabe.txt").find(kPrompt) == std::string::npos && Clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    ASSERT_NE(dir.read("ausgabe.txt").find(kPrompt), std::string::npos);
    std::this_thread::sleep_for(300ms);
    const pid_t tool = pid();
    hangUp();
    std::this_thread::sleep_for(300ms);
    const double cpu = toolCpuSeconds(tool);
    EXPECT_EQ(finish(3000ms), 0);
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
  EXPECT_LT(toolCpuSeconds(pid()), 0.2) << "it spun through the wait";
  EXPECT_EQ(finish(), 0);
}

TEST_F(Wochlauf, AHangUpInACountdownUnderNohupLetsTheRunGoOn) {
  ignoreHangUp_ = true;
  outputFile_ = "ausgabe.txt";
  dir.write("WOCHLAUF.PRG", schedule({"Mo 2 echo eins > eins.txt", "Mo 1 echo zwei > zwei.txt"}));
  start();
  const auto deadline = Clock::now() + 5s;
  while (dir.read("ausgabe.txt").find(kHint) == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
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
    std::this_thread::sleep_for(500ms);  // past the prompt's short pause
    const pid_t tool = pid();
    hangUp();
    std::this_thread::sleep_for(300ms);
    const double cpu = toolCpuSeconds(tool);
    EXPECT_EQ(finish(3000ms), 0);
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
  typeAtPrompt("q", 800ms);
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
