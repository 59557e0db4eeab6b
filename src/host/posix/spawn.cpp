#include "host/posix/spawn.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include "host/host_services.h"
#include "host/posix/files.h"
#include "host/posix/terminal.h"

extern char** environ;

namespace wochlauf::posix {

void runToEnd(const std::string& program, const std::vector<std::string>& argv,
              const std::string& text, const ChildHooks& hooks) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The command starts with the signal mask the tool was started with and
  // with the signals the tool ignores for itself only back at their default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const ChildSignals signals = childSignals();
  posix_spawnattr_setsigmask(&attributes, &signals.mask);
  posix_spawnattr_setsigdefault(&attributes, &signals.defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  if (hooks.before) hooks.before();
  pid_t pid = 0;
  const int result = program.find('/') == std::string::npos
                         ? posix_spawnp(&pid, program.c_str(), nullptr, &attributes, args.data(), environ)
                         : posix_spawn(&pid, program.c_str(), nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    if (hooks.after) hooks.after();
    if (text.empty()) {
      throw HostFailure("Der Befehlsinterpreter " + program + " kann nicht gestartet werden: " +
                        reasonOf(result));
    }
    throw HostFailure("Der Befehl \"" + text + "\" kann nicht ausgefuehrt werden, " + program +
                      " startet nicht: " + reasonOf(result));
  }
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
