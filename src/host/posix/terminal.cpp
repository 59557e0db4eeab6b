#include "host/posix/terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace wochlauf::posix {

namespace {

// Shared with the signal handlers, which may only read these and call
// async-signal-safe functions (tcsetattr, tcgetpgrp, sigaction, raise).
// The termios copies are not atomic: each is written before the flag that
// lets a handler read it (g_fd, g_keyMode), with a signal fence between, so
// a handler never sees the flag set and the copy half written.
volatile std::sig_atomic_t g_fd = -1;
termios g_saved{};
termios g_key{};
volatile std::sig_atomic_t g_keyMode = 0;
volatile std::sig_atomic_t g_break = 0;
volatile std::sig_atomic_t g_terminate = 0;
// The keyboard's terminal hung up, as a wait saw it. Apart from g_terminate:
// closing a terminal wakes its waits before the kernel sends the SIGHUP, and
// that SIGHUP is the same request, not a second one.
volatile std::sig_atomic_t g_hungUp = 0;
// Raised by every stop and continue: the terminal may have a new owner.
volatile std::sig_atomic_t g_jobEpoch = 0;
// The self-pipe: the handlers write a byte to its write end. It is made by
// the first wait that asks for it, not at the start: a run whose first
// command starts before anything waits spares the pipe's making on the way
// to it. A signal handled before then is remembered and put into the pipe
// when it is made, so a wait still finds every wake-up.
volatile std::sig_atomic_t g_wakeRead = -1;
volatile std::sig_atomic_t g_wakeWrite = -1;
volatile std::sig_atomic_t g_wakeMissed = 0;
bool g_wakeTried = false;

void putWakeByte() {
  const char byte = 1;
  // Full means a wake-up is waiting already.
  [[maybe_unused]] const ssize_t n = ::write(g_wakeWrite, &byte, 1);
}

void wakeUp() {
  if (g_wakeWrite < 0) {
    g_wakeMissed = 1;
    return;
  }
  putWakeByte();
}

// A handler that runs before the write end is published notes a missed
// wake-up; one that runs after writes its own byte. Either way the pipe is
// readable afterwards (twice over at worst, which a drain empties).
void makeWakePipe() {
  if (g_wakeTried) return;
  g_wakeTried = true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_wakeRead = ends[0];
  g_wakeWrite = ends[1];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (g_wakeMissed != 0) putWakeByte();
}

// Publishes what was written before to a signal handler that reads it
// after seeing the flag written next.
void publish() { std::atomic_signal_fence(std::memory_order_release); }
void received() { std::atomic_signal_fence(std::memory_order_acquire); }

bool ownsTerminal() {
  return g_fd >= 0 && tcgetpgrp(g_fd) == getpgrp();
}

void leaveKeyModeFromAnywhere() {
  if (g_keyMode == 0 || g_fd < 0) return;
  received();
  tcsetattr(g_fd, TCSANOW, &g_saved);
}

void setDisposition(int sig, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// Gives the signal its usual effect once this handler has returned.
void takeDefaultEffect(int sig) {
  setDisposition(sig, SIG_DFL);
  raise(sig);
}

void onInterrupt(int) {
  const int savedErrno = errno;
  g_break = 1;
  wakeUp();
  errno = savedErrno;
}

void onTerminate(int sig) {
  if (g_terminate != 0) {
    // Asked twice: whoever sends it means it, and may not wait for a key.
    const int savedErrno = errno;
    leaveKeyModeFromAnywhere();
    takeDefaultEffect(sig);
    errno = savedErrno;
    return;
  }
  g_terminate = 1;
  g_break = 1;
  const int savedErrno = errno;
  wakeUp();
  errno = savedErrno;
}

void onFatal(int sig) {
  const int savedErrno = errno;
  leaveKeyModeFromAnywhere();
  takeDefaultEffect(sig);
  errno = savedErrno;
}

void onContinue(int);

void onStop(int sig) {
  const int savedErrno = errno;
  leaveKeyModeFromAnywhere();
  setDisposition(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  g_jobEpoch = g_jobEpoch + 1;
  raise(sig);  // stopped here until continued; onContinue brings key mode back
  sigprocmask(SIG_BLOCK, &set, nullptr);
  setDisposition(sig, onStop);
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  g_jobEpoch = g_jobEpoch + 1;
  if (g_keyMode != 0 && ownsTerminal()) {
    received();
    tcsetattr(g_fd, TCSANOW, &g_key);
  }
  wakeUp();  // a wait must look again whether it may read the keyboard
  errno = savedErrno;
}

std::terminate_handler g_previousTerminate = nullptr;

void restoreThenTerminate() {
  leaveKeyModeFromAnywhere();
  g_keyMode = 0;
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

void restoreAtExit() {
  leaveKeyModeFromAnywhere();
  g_keyMode = 0;
}

struct Watched {
  int sig;
  void (*handler)(int);  // nullptr: ignored
  bool keepIgnored;  // ignored by whoever started us (nohup, background job)
};

constexpr Watched kWatched[] = {
    {SIGINT, onInterrupt, true},   {SIGTERM, onTerminate, false},
    {SIGHUP, onTerminate, true},   {SIGQUIT, onFatal, true},
    {SIGPIPE, nullptr, true},      {SIGTSTP, onStop, true},
    {SIGCONT, onContinue, false},
};
constexpr std::size_t kWatchedCount = sizeof(kWatched) / sizeof(kWatched[0]);
struct sigaction g_previous[kWatchedCount];

// The mask the tool was started with, and the signals only the tool ignores.
// Written by SignalWatch before any command starts; never by a handler.
bool g_startKnown = false;
sigset_t g_startMask;
sigset_t g_ignoredByUs;
// The signals the tool catches outside SignalWatch.
bool g_otherHandler[NSIG] = {};

}  // namespace

Terminal::Terminal(int fd) : fd_(fd) {
  isTerminal_ = isatty(fd) == 1 && tcgetattr(fd, &saved_) == 0;
  if (isTerminal_) {
    g_keyMode = 0;
    g_saved = saved_;
    publish();
    g_fd = fd;
  }
  static bool safetyNetInstalled = false;
  if (!safetyNetInstalled) {
    safetyNetInstalled = true;
    g_previousTerminate = std::set_terminate(restoreThenTerminate);
    std::atexit(restoreAtExit);
  }
}

Terminal::~Terminal() {
  restore();
  if (isTerminal_) g_fd = -1;
}

bool Terminal::inForeground() const {
  return isTerminal_ && tcgetpgrp(fd_) == getpgrp();
}

bool Terminal::enterKeyMode() {
  // Sent to the background (Ctrl+Z, bg) the tool left the terminal as it
  // found it, and leaves it alone there. Back in front it may get no SIGCONT
  // (fg of a running job), so key mode is set up afresh then.
  if (g_keyMode != 0 && checkedJobEpoch_ == g_jobEpoch) return true;
  checkedJobEpoch_ = g_jobEpoch;
  if (!inForeground()) {
    g_keyMode = 0;
    return false;
  }
  if (g_keyMode != 0) return true;
  termios key = saved_;
  key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  key.c_lflag |= ISIG;
  key.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);  // Enter reads CR
  key.c_cc[VMIN] = 0;
  key.c_cc[VTIME] = 0;
  g_key = key;
  publish();
  g_keyMode = 1;
  if (tcsetattr(fd_, TCSANOW, &key) != 0) {
    g_keyMode = 0;
    return false;
  }
  return true;
}

void Terminal::restore() {
  if (!isTerminal_ || g_keyMode == 0) return;
  // From the background this would stop us; the settings are then the
  // foreground job's business, and ours come back when we are continued.
  if (inForeground()) tcsetattr(fd_, TCSANOW, &saved_);
  g_keyMode = 0;
}

SignalWatch::SignalWatch() {
  g_break = 0;
  g_terminate = 0;
  g_hungUp = 0;
  g_wakeMissed = 0;
  g_wakeTried = false;
  // Each disposition is set and the one before read back in one call. The
  // watched signals stay blocked meanwhile, so one that comes while a
  // signal ignored from the start briefly has our handler waits and is
  // dropped when SIG_IGN goes back.
  sigset_t watched;
  sigemptyset(&watched);
  for (const Watched& w : kWatched) sigaddset(&watched, w.sig);
  sigprocmask(SIG_BLOCK, &watched, &g_startMask);
  sigemptyset(&g_ignoredByUs);
  sigset_t running = g_startMask;
  for (std::size_t i = 0; i < kWatchedCount; ++i) {
    struct sigaction action{};
    action.sa_handler = kWatched[i].handler != nullptr ? kWatched[i].handler : SIG_IGN;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a signal must end a poll() at once
    sigaction(kWatched[i].sig, &action, &g_previous[i]);
    if (g_previous[i].sa_handler == SIG_IGN && kWatched[i].keepIgnored) {
      if (kWatched[i].handler != nullptr) sigaction(kWatched[i].sig, &g_previous[i], nullptr);
      continue;
    }
    if (kWatched[i].handler == nullptr) {
      sigaddset(&g_ignoredByUs, kWatched[i].sig);
    } else {
      sigdelset(&running, kWatched[i].sig);
    }
  }
  g_startKnown = true;
  sigprocmask(SIG_SETMASK, &running, nullptr);
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < kWatchedCount; ++i) {
    sigaction(kWatched[i].sig, &g_previous[i], nullptr);
  }
  if (g_wakeRead >= 0) {
    const int readEnd = g_wakeRead, writeEnd = g_wakeWrite;
    g_wakeWrite = -1;
    g_wakeRead = -1;
    ::close(readEnd);
    ::close(writeEnd);
  }
  g_wakeTried = false;
  sigprocmask(SIG_SETMASK, &g_startMask, nullptr);
  g_startKnown = false;
}

void noteOwnHandler(int sig) {
  if (sig > 0 && sig < NSIG) g_otherHandler[sig] = true;
}

ChildSignals childSignals() {
  ChildSignals child{};
  if (g_startKnown) {
    child.mask = g_startMask;
    child.defaults = g_ignoredByUs;
    // The caught ones too: a watched signal left ignored as it was found
    // is the only one without a handler of ours.
    for (std::size_t i = 0; i < kWatchedCount; ++i) {
      const bool leftIgnored = g_previous[i].sa_handler == SIG_IGN && kWatched[i].keepIgnored;
      if (kWatched[i].handler != nullptr && !leftIgnored) {
        sigaddset(&child.defaults, kWatched[i].sig);
      }
    }
  } else {
    sigprocmask(SIG_SETMASK, nullptr, &child.mask);
    sigemptyset(&child.defaults);
  }
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_otherHandler[sig]) sigaddset(&child.defaults, sig);
  }
  return child;
}

bool SignalWatch::takeBreakRequest() {
  if (g_break == 0) return false;
  g_break = 0;
  return true;
}

bool SignalWatch::breakPending() const { return g_break != 0; }

bool SignalWatch::terminationRequested() const { return g_terminate != 0 || g_hungUp != 0; }

void SignalWatch::reportHangUp() {
  g_hungUp = 1;
  g_break = 1;
}

int SignalWatch::wakeFd() const {
  makeWakePipe();
  return g_wakeRead;
}

void SignalWatch::drainWakeUps() {
  makeWakePipe();
  if (g_wakeRead < 0) return;
  char buffer[64];
  while (::read(g_wakeRead, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace wochlauf::posix
