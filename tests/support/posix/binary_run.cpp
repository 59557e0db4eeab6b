/*
 * Runs a binary in a forked child whose three standard descriptors are terminals, pipes, files or
 * closed, and lets a test type to it, read its output and collect its exit code. `start` prepares
 * descriptors, environment and arguments before the fork; the child then wires itself up in
 * `becomeTheRun` and executes the binary. Output gathers in `console_` and `errors_` when `pump`
 * is called, which the text waits, `readFor` and `finish` do. Waits for a prompt instead ask /proc
 * what the process sleeps in. `finish` reaps the run and keeps its resource usage, while `stop`
 * kills what is left and closes the parent's descriptors.
 */
#include "support/posix/binary_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <glob.h>
#include <map>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace wochlauf::posix::testing {
namespace {

std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The test's own environment minus what would make a run depend on the
// machine (the tool's own settings such as its drives and its patience with
// a held log, locale, time zone, shell, preloads), the run's fixed
// values in their place, and the test's own entries before all.
std::vector<std::string> environmentFor(const StartOptions& options) {
  // Precedence comes from order: the test's entries are in first, then the fixed values, then the
  // inherited ones, and `add` skips a name that is already there.
  std::vector<std::string> env = options.environment;
  std::set<std::string> named;
  for (const auto& entry : env) named.insert(nameOf(entry));
  const auto add = [&](const std::string& entry) {
    if (named.insert(nameOf(entry)).second) env.push_back(entry);
  };
  // Options already set are kept in front: `detect_leaks=0` becomes
  // `detect_leaks=0:verify_asan_link_order=0`.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // A sanitized binary would refuse to start behind the preloaded library.
  add(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
      "verify_asan_link_order=0");
  if (options.fakeTime) {
    add("LD_PRELOAD=" + fakeTimeLibrary());
    add("FAKETIME=@2024-03-04 10:00:00");
  }
  add("TZ=UTC0");
  add("LC_ALL=C.UTF-8");
  add("SHELL=/bin/sh");
  // chdir() does not touch PWD, so the variable has to be set to match the directory the child
  // changes to.
  add("PWD=" + options.directory);
  // Compared as prefixes: with the `=` an entry stands for one name, without it for a family, so
  // `LC_` also drops LC_TIME while `LANG=` leaves LANGUAGE to its own entry.
  static const char* const kNotInherited[] = {
      "WOCHLAUF_",       "LC_",           "LANG=",  "LANGUAGE=", "TZ=",
      "FAKETIME",        "LD_PRELOAD=",   "ASAN_OPTIONS=", "SHELL=", "PWD="};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto startsWith = [&](const char* prefix) { return entry.rfind(prefix, 0) == 0; };
    const bool dropped =
        std::any_of(std::begin(kNotInherited), std::end(kNotInherited), startsWith);
    if (!dropped && named.count(nameOf(entry)) == 0) env.push_back(entry);
  }
  return env;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What /proc/<pid>/stat says after the command name: state, parent, ...
std::string statFields(pid_t pid) {
  const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
  // The command name may itself hold spaces and parentheses, so the last `)` ends it: `7 (a) b) S
  // 1` gives `S 1`. A process that is gone reads as an empty file and gives "".
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 > stat.size() ? "" : stat.substr(close + 2);
}

char stateOf(pid_t pid) {
  const std::string fields = statFields(pid);
  return fields.empty() ? '?' : fields[0];
}

// The system call a process sleeps in, from /proc/<pid>/syscall; nothing
// while it runs or sleeps outside a call.
struct Syscall {
  long number = -1;
  unsigned long long arg[6] = {};
  // The whole line, kept so that two readings can be compared, stack pointer and program counter
  // included.
  std::string line;
};

std::optional<Syscall> syscallOf(pid_t pid) {
  Syscall call;
  call.line = readWhole("/proc/" + std::to_string(pid) + "/syscall");
  std::istringstream in(call.line);
  // A running process shows the word `running`, which fails to parse as a number; one blocked
  // outside a call shows -1.
  if (!(in >> call.number) || call.number < 0) return std::nullopt;
  for (auto& arg : call.arg) {
    std::string word;
    if (!(in >> word)) return std::nullopt;
    arg = std::stoull(word, nullptr, 16);
  }
  return call;
}

enum class InputWait { None, Timed, Unlimited };

// Tells a wait without limit from a timed one by the timeout argument. ppoll, pselect6 and select
// take a pointer, null for no limit. poll takes an int of milliseconds, negative for no limit; the
// cast matters because the register may read 0xffffffff, which is 4294967295 until it is cut to an
// int and becomes -1.
InputWait inputWaitOf(const Syscall& call) {
  const auto limited = [](bool none) { return none ? InputWait::Unlimited : InputWait::Timed; };
  if (call.number == SYS_ppoll) return limited(call.arg[2] == 0);
  if (call.number == SYS_pselect6) return limited(call.arg[4] == 0);
#ifdef SYS_poll
  if (call.number == SYS_poll) return limited(static_cast<int>(call.arg[2]) < 0);
#endif
#ifdef SYS_select
  if (call.number == SYS_select) return limited(call.arg[4] == 0);
#endif
  return InputWait::None;
}

// The same call read before and after a sleeping state: one unbroken sleep.
InputWait asleepIn(pid_t pid) {
  // The state is read between the two calls, so equal lines enclose it. A failed reading counts as
  // None, which a polling caller simply asks about again.
  const auto before = syscallOf(pid);
  const char state = stateOf(pid);
  const auto after = syscallOf(pid);
  if (!before || !after || before->line != after->line || state != 'S') return InputWait::None;
  return inputWaitOf(*before);
}

// In the forked child, as a job control shell does: this process stays the
// session leader, the tool runs as a child in a process group of its own in
// the foreground, so that a stop signal really stops it (in an orphaned
// group, as a session leader's is, the kernel drops it). Only the tool's
// process returns.
void runAsForegroundJob() {
  // A hang-up sends SIGHUP to the session leader, which has to outlive it to pass on the job's
  // status.
  signal(SIGHUP, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    // tcsetpgrp() from a background group raises SIGTTOU, which would stop the job right here. The
    // default comes back afterwards because an ignored signal stays ignored across execve().
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(0, getpgrp());
    signal(SIGTTOU, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    return;
  }
  int status = 0;
  // Without WUNTRACED a stopped job does not end this wait, so the leader stays while the test
  // stops and continues the tool.
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal becomes an exit code as in a shell: SIGTERM, 15, gives 143. `finish` uses
  // the same mapping, so runs with and without a job report alike.
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// Closed goes before a file, a file before a descriptor; with none of them set the target stays as
// inherited. A file that cannot be opened ends the child with 125.
void install(const ChildEnd& end, int target) {
  if (end.closed) {
    close(target);
  } else if (!end.file.empty()) {
    const int fd = open(end.file.c_str(), end.flags, 0644);
    if (fd < 0) _exit(125);
    dup2(fd, target);
    close(fd);
  } else if (end.fd >= 0) {
    dup2(end.fd, target);
  }
}

// In the forked child: the descriptors, signals and limits of the run, then
// the binary.
[[noreturn]] void becomeTheRun(const StartOptions& options, const ChildSetup& child, bool asJob,
                               char* const argv[], char* const envp[]) {
  // Holds the child until the test writes a byte or closes its end. The child's own copy of the
  // write end goes first, or the end of the pipe could not be seen; an interrupted read is tried
  // again.
  if (options.gate != nullptr) {
    close(options.gate[1]);
    char byte;
    while (read(options.gate[0], &byte, 1) < 0) {
    }
    close(options.gate[0]);
  }
  // Only a session leader without a controlling terminal can acquire one, hence setsid() first.
  // From then on the terminal's interrupt key and hang-up reach this session.
  if (options.keyboard == Keyboard::Terminal) {
    setsid();
    ioctl(child.keyboardSlave, TIOCSCTTY, 0);
  }
  install(child.in, 0);
  install(child.out, 1);
  // Copying descriptor 1 makes both outputs share one file offset, so in a file they follow each
  // other instead of overwriting. It has to come after 1 is installed; with 1 closed there is
  // nothing to copy, and 2 is closed as well.
  if (!child.errorsLikeConsole) {
    install(child.err, 2);
  } else if (child.out.closed) {
    close(2);
  } else {
    dup2(1, 2);
  }
  // Numbers up to 2 are left alone, since by now they are the standard descriptors just installed.
  for (int fd : child.childSide) {
    if (fd > 2) close(fd);
  }
  sigset_t mask;
  sigemptyset(&mask);
  for (int sig : options.blocked) sigaddset(&mask, sig);
  // Replaces the inherited mask instead of adding to it; the mask survives execve(), so the binary
  // starts with exactly these signals blocked.
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  // As from a terminal, whoever started the tests: a shell without job
  // control leaves SIGINT and SIGQUIT ignored for its background commands,
  // nohup SIGHUP, and the tool keeps what it was started with ignored.
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) signal(sig, SIG_DFL);
  signal(SIGPIPE, options.pipeIgnored ? SIG_IGN : SIG_DFL);
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // A negative value means no limit, while 0 is a real limit that forbids any growth.
  if (options.fileSizeLimit >= 0) {
    const auto most = static_cast<rlim_t>(options.fileSizeLimit);
    const rlimit limit{most, most};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  }
  // Comes after the redirections, so a relative output path counts from the test's directory, but
  // a relative binary path from the run's directory.
  if (chdir(options.directory.c_str()) != 0) _exit(126);
  if (options.ignoreHangUp) signal(SIGHUP, SIG_IGN);
  if (asJob) runAsForegroundJob();
  // Returns only on failure. 127 then tells a binary that could not be executed from a failed
  // chdir (126) or a failed redirection or limit (125).
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

std::string fakeTimeLibrary() {
  // The patterns are tried in order and the first hit wins. The path is copied before globfree()
  // releases the strings it points into.
  for (const char* pattern : {"/usr/lib/*/faketime/libfaketime.so.1",
                              "/usr/lib*/faketime/libfaketime.so.1",
                              "/usr/local/lib/faketime/libfaketime.so.1"}) {
    glob_t found{};
    const bool any = glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    std::string path = any ? found.gl_pathv[0] : "";
    globfree(&found);
    if (any) return path;
  }
  return "";
}

std::vector<std::string> logLinesWithoutStamps(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    // A stamp is recognised by the day set in FAKETIME: the date and its space are 11 characters,
    // and the 9 after them go too, whatever they hold. Lines with another date or under 20
    // characters stay whole.
    if (line.size() >= 20 && line.compare(0, 11, "03-04-2024 ") == 0) line.erase(0, 20);
    lines.push_back(line);
    // Steps over the CRLF. `a\r\n` gives one line, not an empty second one, and a last line
    // without CRLF is still kept, as `start` then lies past the end.
    start = end + 2;
  }
  return lines;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Asked before the deadline is looked at, so a condition that already holds succeeds even with a
  // limit of zero.
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    // The interval of asking, not a time anything is expected to take.
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

bool sameTerminalSettings(const termios& a, const termios& b) {
  // Compared field by field, because the structure also holds line speeds and may hold padding,
  // which do not count here.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void BinaryRun::start(const StartOptions& options) {
  // Ends an earlier run first, so one object can start several runs in turn.
  stop();
  console_.clear();
  errors_.clear();
  mark_ = 0;
  endCpu_ = -1;
  endWakeUps_ = -1;
  ChildSetup child;
  openKeyboard(options, child);
  // A failed ASSERT leaves just the helper it stands in, so the caller has to ask before it goes
  // on.
  if (::testing::Test::HasFatalFailure()) return;
  openSink(options.console, options.consoleFile, child, child.out, consoleIn_);
  if (options.errors == Sink::SameAsConsole) {
    child.errorsLikeConsole = true;
  } else {
    openSink(options.errors, options.errorFile, child, child.err, errorsIn_);
  }
  if (::testing::Test::HasFatalFailure()) return;
  if (errorsIn_ == consoleIn_) errorsIn_ = -1;  // both on the keyboard's terminal
  const bool asJob = options.asJob && options.keyboard == Keyboard::Terminal;
  // Made before the fork: the child only calls what is safe there.
  std::vector<std::string> env = environmentFor(options);
  // Pointers are taken once the vector of strings is complete; growing it later would move the
  // strings and leave the pointers dangling. The same holds for `argv`.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // With a wrapper, its first word is what gets executed, and the binary and its arguments follow
  // as the wrapper's own arguments.
  std::vector<std::string> args = options.wrapper;
  args.push_back(options.binary);
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  started_ = Clock::now();
  pid_ = fork();
  ASSERT_GE(pid_, 0);
  if (pid_ == 0) {
    // The test's ends would keep the terminal from hanging up and the pipes
    // from ending.
    for (int fd : {keyboardMaster_, input_, consoleIn_, errorsIn_}) {
      if (fd >= 0) close(fd);
    }
    becomeTheRun(options, child, asJob, argv.data(), envp.data());
  }
  // As long as the parent held a write end or a terminal's slave, reading the other side would not
  // report an end once the run is over.
  for (int fd : child.childSide) close(fd);
  if (options.keyboard == Keyboard::ClosedPipe) {
    close(input_);
    input_ = -1;
  }
  if (asJob) {
    // The job's group becomes the terminal's foreground group.
    const bool front = waitUntil(
        [&] {
          // Right after the child takes the terminal, the foreground group is the leader's own,
          // numbered `pid_`. A different positive number means the job has moved itself to the
          // front.
          toolGroup_ = tcgetpgrp(keyboardMaster_);
          return toolGroup_ > 0 && toolGroup_ != pid_;
        },
        5000ms);
    ASSERT_TRUE(front) << "the job never came to the foreground";
  }
}

void BinaryRun::openKeyboard(const StartOptions& options, ChildSetup& child) {
  switch (options.keyboard) {
    case Keyboard::Terminal:
      openTerminal(keyboardMaster_, child.keyboardSlave, child);
      if (::testing::Test::HasFatalFailure()) return;
      if (options.adjustTerminal) {
        termios settings{};
        ASSERT_EQ(tcgetattr(child.keyboardSlave, &settings), 0);
        options.adjustTerminal(settings);
        ASSERT_EQ(tcsetattr(child.keyboardSlave, TCSANOW, &settings), 0);
      }
      // Read after the test's adjustment and before the fork, so `initial_` holds the settings the
      // run finds.
      ASSERT_EQ(tcgetattr(child.keyboardSlave, &initial_), 0);
      child.in.fd = child.keyboardSlave;
      // The master is then also the input, and it may be `consoleIn_` or `errorsIn_` too. Code
      // that closes one of these has to allow for the shared number.
      input_ = keyboardMaster_;
      return;
    case Keyboard::Pipe:
    case Keyboard::ClosedPipe:
      openPipe(child.in.fd, input_, /*childWrites=*/false, child);
      return;
    case Keyboard::Null:
      child.in.file = "/dev/null";
      child.in.flags = O_RDONLY;
      return;
    case Keyboard::Closed:
      child.in.closed = true;
      return;
  }
}

// One output: where the child's end comes from, and what the harness reads.
void BinaryRun::openSink(Sink kind, const std::string& file, ChildSetup& child, ChildEnd& end,
                         int& read) {
  switch (kind) {
    case Sink::KeyboardTerminal:
      ASSERT_GE(child.keyboardSlave, 0) << "no keyboard terminal to write to";
      end.fd = child.keyboardSlave;
      read = keyboardMaster_;
      return;
    case Sink::OtherTerminal:
      openTerminal(read, end.fd, child);
      return;
    case Sink::Pipe:
      openPipe(end.fd, read, /*childWrites=*/true, child);
      return;
    case Sink::UnreadPipe:
      openPipe(end.fd, read, /*childWrites=*/true, child);
      // Closed before the fork, so no reader exists from the start and a write by the run gives
      // SIGPIPE or EPIPE.
      if (read >= 0) close(read);
      read = -1;
      return;
    case Sink::File:
      end.file = file;
      end.flags = O_WRONLY | O_CREAT | O_TRUNC;
      return;
    case Sink::SameAsConsole:
      ADD_FAILURE() << "only the error output can go where the console goes";
      return;
    case Sink::Closed:
      end.closed = true;
      return;
  }
}

void BinaryRun::openTerminal(int& master, int& slave, ChildSetup& child) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  // A master left open across execve() would keep the terminal from hanging up. The slave goes on
  // `childSide`, which both processes close by hand.
  ASSERT_EQ(fcntl(master, F_SETFD, FD_CLOEXEC), 0);
  child.childSide.push_back(slave);
}

void BinaryRun::openPipe(int& childEnd, int& parentEnd, bool childWrites, ChildSetup& child) {
  int ends[2];
  // Both ends close on execve(), but dup2() clears that flag on its copy, so the standard
  // descriptors made from them stay open.
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  childEnd = ends[childWrites ? 1 : 0];
  parentEnd = ends[childWrites ? 0 : 1];
  child.childSide.push_back(childEnd);
}

void BinaryRun::stop() {
  // The tool is a grandchild here, so killing `pid_` alone would hit just the leader. The negative
  // number reaches the job's whole group, including commands still in it.
  if (toolGroup_ > 0) kill(-toolGroup_, SIGKILL);
  toolGroup_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  closeParentSide();
}

void BinaryRun::closeParentSide() {
  // A set, because one descriptor can stand in several members; a second close could hit an
  // unrelated file that has since got the number.
  std::set<int> open;
  for (int fd : {keyboardMaster_, input_, consoleIn_, errorsIn_}) {
    if (fd >= 0) open.insert(fd);
  }
  for (int fd : open) close(fd);
  keyboardMaster_ = input_ = consoleIn_ = errorsIn_ = -1;
}

// Reads at most one chunk from each output that is ready. True means it is worth calling again,
// which includes a timeout or an interrupted poll; false means there is nothing left to read.
bool BinaryRun::pump(Clock::time_point deadline) {
  pollfd fds[2] = {{consoleIn_, POLLIN, 0}, {errorsIn_, POLLIN, 0}};
  if (consoleIn_ < 0 && errorsIn_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // poll() skips negative descriptors, so an ended output may stay in the array. The remaining
  // time is held at 0 or above, because a negative timeout would wait forever.
  const int ready = poll(fds, 2, static_cast<int>(std::max<long>(0, left.count())));
  if (ready <= 0) return ready == 0 || errno == EINTR;
  bool open = false;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0) continue;
    open = true;
    // Reading an output that is not ready would block. A hang-up sets `revents` too, and the read
    // then reports the end.
    if (fds[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      (i == 0 ? console_ : errors_).append(buffer, static_cast<std::size_t>(n));
    } else if (fds[i].fd != keyboardMaster_) {
      // The end of a pipe or a terminal of its own; the keyboard's terminal
      // stays open for its settings (its EIO: the slave is gone).
      close(fds[i].fd);
      (i == 0 ? consoleIn_ : errorsIn_) = -1;
    } else {
      return false;
    }
  }
  return open;
}

bool BinaryRun::waitFor(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // The search starts behind the previous match, so repeated waits find successive prompts: with
    // `a> b> ` on the console, two waits for `> ` move `mark_` to 3 and then to 6.
    const auto at = console_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    if (Clock::now() >= deadline || !pump(deadline)) {
      ADD_FAILURE() << "no \"" << text << "\" after:\n" << console_.substr(mark_);
      return false;
    }
  }
}

bool BinaryRun::waitForError(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Searches the error output from its beginning, with no mark, so text that was already found
  // satisfies a later wait as well.
  while (errors_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline || !pump(deadline)) {
      ADD_FAILURE() << "no \"" << text << "\" on the error output after:\n" << errors_;
      return false;
    }
  }
  return true;
}

void BinaryRun::type(const std::string& bytes) {
  ASSERT_GE(input_, 0);
  ASSERT_EQ(write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void BinaryRun::typeAtPrompt(const std::string& bytes) {
  // EXPECT, not ASSERT: after a failed wait the failure is recorded and the bytes are typed all
  // the same.
  EXPECT_TRUE(waitForKeyWait()) << "no prompt waits for its answer; the console:\n" << console_;
  type(bytes);
}

void BinaryRun::typeAndWaitTaken(const std::string& bytes) {
  EXPECT_TRUE(waitForKeyWait()) << "no prompt waits for its answer; the console:\n" << console_;
  const long long before = bytesRead();
  type(bytes);
  const auto size = static_cast<long long>(bytes.size());
  // Both conditions are needed: the process may still look asleep in its old wait before it wakes
  // for the bytes. With 5000 bytes read before and 3 typed, the count has to reach 5003 and the
  // process has to be waiting again.
  EXPECT_TRUE(waitUntil(
      [&] { return bytesRead() >= before + size && asleepIn(toolPid()) == InputWait::Unlimited; },
      5000ms))
      << "the prompt did not take \"" << bytes << "\" and wait again";
}

void BinaryRun::closeKeyboard() {
  // A terminal's master stays open, since output and settings are still read through it; only
  // typing ends. For a pipe, closing gives the run its end of input.
  if (input_ >= 0 && input_ != keyboardMaster_) close(input_);
  input_ = -1;
}

void BinaryRun::hangUp() {
  const int master = keyboardMaster_;
  if (master < 0) return;
  // Closing the master hangs up the terminal. Members that shared its number are reset so they are
  // not polled or closed again; outputs on other descriptors stay readable.
  close(master);
  for (int* fd : {&keyboardMaster_, &input_, &consoleIn_, &errorsIn_}) {
    if (*fd == master) *fd = -1;
  }
}

int BinaryRun::finish(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  rusage usage{};
  // Success reaps the process, so a further call would fail; that is why the result is kept in
  // `done`.
  const auto ended = [&] { return wait4(pid_, &status, WNOHANG, &usage) == pid_; };
  bool done = ended();
  while (!done) {
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the run did not end; its console:\n" << console_ << errors_;
      return -1;
    }
    // Reading and asking alternate in slices of up to 50 ms, because a run blocked on a full pipe
    // or terminal could not end unless its output is read.
    const auto slice = std::min(deadline, Clock::now() + 50ms);
    if (pump(slice)) {
      done = ended();
    } else {
      // With no output left to read, only the end itself is waited for.
      done = waitUntil(ended, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  slice - Clock::now()));
    }
  }
  // The number is free for reuse once reaped, so `stop` must not signal it.
  pid_ = -1;
  // User and system time together: 1 s and 250000 µs plus 0 s and 500000 µs make 1.75.
  endCpu_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  endWakeUps_ = usage.ru_nvcsw;
  // What is still on its way; a command left running could hold an output
  // open, so a quiet spell ends the reading too.
  for (;;) {
    const std::size_t had = console_.size() + errors_.size();
    if (!pump(Clock::now() + 100ms) || console_.size() + errors_.size() == had) break;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string BinaryRun::readFor(std::chrono::milliseconds span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until && pump(until)) {
  }
  // Leaves `mark_` where it is, so a later `waitFor` can still find this text.
  return console_.substr(mark_);
}

std::chrono::milliseconds BinaryRun::elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
}

bool BinaryRun::running() {
  if (pid_ <= 0) return false;
  // 0 means the child exists and has not ended; a stopped one counts as running.
  return waitpid(pid_, nullptr, WNOHANG) == 0;
}

// Needs a run started as a job, since that is where `toolGroup_` is set.
void BinaryRun::signalJob(int sig) const { ASSERT_EQ(kill(-toolGroup_, sig), 0); }

char BinaryRun::toolState() const { return stateOf(toolPid()); }

bool BinaryRun::waitForToolState(char wanted, std::chrono::milliseconds limit) const {
  return waitUntil([&] { return toolState() == wanted; }, limit);
}

// Does not read any output while it waits, so the run must be able to reach its prompt without the
// test emptying a pipe or terminal.
bool BinaryRun::waitForKeyWait(std::chrono::milliseconds limit) const {
  return waitUntil([&] { return asleepIn(toolPid()) == InputWait::Unlimited; }, limit);
}

bool BinaryRun::waitForTimedWait(std::chrono::milliseconds limit) const {
  return waitUntil([&] { return asleepIn(toolPid()) == InputWait::Timed; }, limit);
}

// Looks for a descendant of the tool at any depth, from a new snapshot of /proc each round; the
// tool itself is not compared. The kernel cuts command names to 15 characters, so a longer `name`
// does not match.
bool BinaryRun::waitForCommand(const std::string& name, std::chrono::milliseconds limit) const {
  const auto below = [&] {
    std::multimap<pid_t, std::pair<pid_t, std::string>> children;  // parent -> child, name
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    while (const dirent* entry = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      // Entries that are not process numbers turn into 0 here. A process that ends during the scan
      // gives an empty stat and is skipped below.
      if (pid <= 0) continue;
      const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
      const auto open = stat.find('('), close = stat.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      char state = 0;
      int parent = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
      children.emplace(parent, std::make_pair(pid, stat.substr(open + 1, close - open - 1)));
    }
    closedir(proc);
    std::vector<pid_t> todo = {toolPid()};
    while (!todo.empty()) {
      const pid_t parent = todo.back();
      todo.pop_back();
      // stat names just the parent, so the map is keyed by it and the tree is walked downwards:
      // each child that does not match is queued to have its own children looked at.
      const auto [from, to] = children.equal_range(parent);
      for (auto it = from; it != to; ++it) {
        if (it->second.second == name) return true;
        todo.push_back(it->second.first);
      }
    }
    return false;
  };
  return waitUntil(below, limit);
}

double BinaryRun::cpuSeconds() const {
  const std::string fields = statFields(toolPid());
  unsigned long user = 0, system = 0;
  // Skips the state and ten numbers to reach user and system time, both in clock ticks: 150 and 50
  // at 100 ticks a second make 2.0. An unreadable process gives -1.
  if (fields.empty() ||
      std::sscanf(fields.c_str(), "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                  &system) != 2)
    return -1;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long long BinaryRun::bytesRead() const {
  const std::string io = readWhole("/proc/" + std::to_string(toolPid()) + "/io");
  // Counts bytes from all read calls of the process, files included, so it is useful as a
  // difference between two moments.
  const auto at = io.find("rchar:");
  return at == std::string::npos ? -1 : std::stoll(io.substr(at + 6));
}

termios BinaryRun::terminalNow() const {
  // Zeroed first, so without a readable terminal the result has all flags off, and `inKeyMode`
  // then says false because ISIG is missing.
  termios now{};
  tcgetattr(keyboardMaster_, &now);  // a master reads its slave's settings
  return now;
}

bool BinaryRun::inKeyMode() const {
  const termios now = terminalNow();
  // Keys arrive singly and without echo, while the interrupt key still raises its signal; a fully
  // raw terminal, with ISIG off, does not count.
  return (now.c_lflag & (ICANON | ECHO)) == 0 && (now.c_lflag & ISIG) != 0;
}

}  // namespace wochlauf::posix::testing
