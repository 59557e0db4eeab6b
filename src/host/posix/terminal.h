// The keyboard's terminal and the signals that stand in for Ctrl+Break.
//
// While the tool polls for keys the terminal is in key mode: no line editing,
// no echo, reads that never wait; the signal keys stay on, so Ctrl+C remains
// an interruption request. The user's own settings come back before every
// command and on every way out, including the signal-driven ones a handler
// has to deal with itself (Ctrl+\, Ctrl+Z, a second SIGTERM).
#pragma once

#include <csignal>
#include <termios.h>

namespace wochlauf::posix {

class Terminal {
 public:
  // `fd` is the keyboard (standard input). Nothing is changed yet.
  explicit Terminal(int fd);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool isTerminal() const { return isTerminal_; }
  // Our process group owns the terminal: touching its settings or reading it
  // from the background would stop the process.
  bool inForeground() const;
  // Switches to key mode when the keyboard is a terminal we may use. Returns
  // whether the terminal is now in key mode. Once in key mode the terminal's
  // owner is asked again only after job control has stopped or continued
  // the tool, so a waiting loop costs no system call here.
  bool enterKeyMode();
  // The settings found at the start, again.
  void restore();

 private:
  int fd_;
  bool isTerminal_ = false;
  termios saved_{};
  long checkedJobEpoch_ = -1;
};

// SIGINT, SIGTERM and SIGHUP are the interruption requests; their handlers
// only set flags. SIGQUIT and SIGTSTP leave the terminal as it was found
// before they take their usual effect. SIGPIPE is ignored: a console that
// has gone away (a closed pipe) must not end the run, whose entries still
// start and are logged. The watched signals are unblocked, so that a mask
// inherited from whoever started the tool cannot swallow Ctrl+C. Installed
// for the life of the object.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // True once for each request that arrived since the last call.
  bool takeBreakRequest();
  // A request is waiting; it stays for takeBreakRequest.
  bool breakPending() const;
  // SIGTERM or SIGHUP arrived, or the terminal hung up: the tool is asked to
  // end, not interrupted by someone at the keyboard, so no key prompt should
  // wait for them.
  bool terminationRequested() const;
  // The keyboard's terminal hung up while the tool waits for an answer: the
  // same as the SIGHUP that does not always come, and one request with the
  // SIGHUP that comes after it.
  void reportHangUp();

  // Readable after every signal handled here (an interruption request, a
  // continue after a stop): a wait that polls it as well cannot sleep
  // through a signal that came just before it began. drainWakeUps empties
  // it; a caller drains first, then looks at breakPending, then polls. The
  // pipe is made by the first of these calls.
  int wakeFd() const;
  void drainWakeUps();
};

// What a started command gets of the tool's signal set-up: the signal mask
// the tool was started with (not the tool's own, nor an empty one), and the
// default action for the signals that the tool ignores but whoever started
// it did not. `defaults` also holds every signal the tool catches: the child
// sets them back before its exec, while it still shares the tool's memory.
// Without a SignalWatch: the current mask, and only the other handlers.
struct ChildSignals {
  sigset_t mask;
  sigset_t defaults;
};
ChildSignals childSignals();

// A handler the host installs outside SignalWatch, for the child to drop.
void noteOwnHandler(int sig);

}  // namespace wochlauf::posix
