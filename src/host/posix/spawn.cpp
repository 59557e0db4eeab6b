#include "host/posix/spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host_services.h"
#include "host/posix/files.h"
#include "host/posix/terminal.h"

extern char** environ;

namespace wochlauf::posix {

namespace {

// Everything the child needs, made before it exists: after vfork it runs in
// our memory until its exec, so it may allocate nothing and may only set its
// signals, exec and leave.
struct ChildStart {
  std::vector<std::string> paths;  // where the program may be, in the order tried
  std::vector<char*> argv;
  ChildSignals signals;
};

// As the shell looks a program up: each PATH entry in turn, an empty one
// naming the current directory.
std::vector<std::string> programPaths(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> paths;
  for (;;) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    paths.push_back(dir.empty() ? program : std::string(dir) + "/" + program);
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return paths;
}

// A PATH entry that cannot hold the program: the search goes on.
bool passedOver(int error) {
  return error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV ||
         error == ETIMEDOUT;
}

// The child's whole life before the exec. Only the signals the tool catches
// or ignores for itself are set back: the kernel keeps every other
// disposition across the exec anyway, and a handler of ours that ran here,
// between the unblocking and the exec, would write into the parent's memory.
[[noreturn]] void becomeProgram(const ChildStart& start, volatile int* failure) noexcept {
  struct sigaction standard{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&start.signals.defaults, sig) == 1) sigaction(sig, &standard, nullptr);
  }
  sigprocmask(SIG_SETMASK, &start.signals.mask, nullptr);
  // Like a shell's lookup: a place that holds the program unrunnable is
  // remembered, a failure of any other kind stops the search.
  int error = ENOENT;
  bool denied = false;
  for (const std::string& path : start.paths) {
    execve(path.c_str(), start.argv.data(), environ);
    error = errno;
    if (error == EACCES) {
      denied = true;
    } else if (!passedOver(error)) {
      break;
    }
  }
  *failure = denied && passedOver(error) ? EACCES : error;
  _exit(127);
}

// The child's pid, or -1 with `error` set when it did not come to run the
// program. A vfork'd child spares the copy of our address space and the
// sweep over every signal a general spawn has to make; all signals stay
// blocked around it, so no handler of ours runs in the child's first steps.
pid_t startChild(const ChildStart& start, int& error) {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &before);
  volatile int failure = 0;
  const pid_t pid = vfork();
  if (pid == 0) becomeProgram(start, &failure);
  const int forkError = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    error = forkError;
    return -1;
  }
  if (failure != 0) {
    // The child ran up to its exec and left: it is reaped here.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    error = failure;
    return -1;
  }
  return pid;
}

}  // namespace

void runToEnd(const std::string& program, const std::vector<std::string>& argv,
              const std::string& text, const ChildHooks& hooks) {
  // The command starts with the signal mask the tool was started with and
  // with the signals the tool ignores for itself only back at their default.
  ChildStart start{programPaths(program), {}, childSignals()};
  start.argv.reserve(argv.size() + 1);
  for (const auto& a : argv) start.argv.push_back(const_cast<char*>(a.c_str()));
  start.argv.push_back(nullptr);

  if (hooks.before) hooks.before();
  int error = 0;
  const pid_t pid = startChild(start, error);
  if (pid < 0) {
    if (hooks.after) hooks.after();
    if (text.empty()) {
      throw HostFailure("Der Befehlsinterpreter " + program + " kann nicht gestartet werden: " +
                        reasonOf(error));
    }
    throw HostFailure("Der Befehl \"" + text + "\" kann nicht ausgefuehrt werden, " + program +
                      " startet nicht: " + reasonOf(error));
  }
  if (hooks.started) hooks.started();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    // An interruption request during the command is honoured after it.
  }
  if (hooks.after) hooks.after();
}

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

}  // namespace wochlauf::posix
