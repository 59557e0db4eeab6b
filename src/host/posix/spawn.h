// How the POSIX host starts a command: a child process that gets the
// signal set-up the tool was started with, waited for to its end.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace wochlauf::posix {

// Around each child: before it starts (the terminal goes back to normal),
// after it ended or failed to start (the console's column is unknown), and
// once it runs its program, before the wait for its end.
struct ChildHooks {
  std::function<void()> before;
  std::function<void()> after;
  std::function<void()> started;
};

// Starts `program` (looked up on PATH when it holds no slash) with `argv`
// and returns when it has ended; its exit status is not looked at. An
// interruption request while it runs waits for its end. `text` is the
// command line it carries out, "" for the interactive interpreter: the
// failure to start it (a HostFailure) names that.
void runToEnd(const std::string& program, const std::vector<std::string>& argv,
              const std::string& text, const ChildHooks& hooks);

// `s` in single quotes for /bin/sh, a quote inside it kept as '\''.
std::string shellQuote(const std::string& s);

}  // namespace wochlauf::posix
