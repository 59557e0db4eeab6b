#include "host/posix/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wochlauf::posix {
namespace {

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A fresh pseudo-terminal; the test process is not its owner.
struct Pty {
  Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Pty() {
    close(slave);
    close(master);
  }
  termios settings() const {
    termios now{};
    tcgetattr(slave, &now);
    return now;
  }
  int master = -1, slave = -1;
};

TEST(Terminal, ATerminalOfAnotherProcessGroupIsLeftAlone) {
  // As for a tool sent to the background: touching the settings would stop it.
  Pty pty;
  const termios before = pty.settings();
  {
    Terminal terminal(pty.slave);
    EXPECT_TRUE(terminal.isTerminal());
    EXPECT_FALSE(terminal.inForeground());
    EXPECT_FALSE(terminal.enterKeyMode());
  }
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST(Terminal, AKeyboardThatIsNoTerminalHasNoKeyMode) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    Terminal terminal(ends[0]);
    EXPECT_FALSE(terminal.isTerminal());
    EXPECT_FALSE(terminal.enterKeyMode());
  }
  close(ends[0]);
  close(ends[1]);
}

// In a child that owns the terminal, as the tool at a shell's prompt does:
// 0 when key mode and the way back are right, else the number of the check
// that failed.
int keyModeInOwnSession(int slave, const termios& before) {
  if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) return 10;
  termios now{};
  {
    Terminal terminal(slave);
    if (!terminal.inForeground()) return 1;
    if (!terminal.enterKeyMode()) return 2;
    tcgetattr(slave, &now);
    // No line editing, no echo, reads that never wait, Enter as CR; the
    // signal keys stay, so that Ctrl+C is still an interruption request.
    if ((now.c_lflag & (ICANON | ECHO)) != 0 || (now.c_lflag & ISIG) == 0) return 3;
    if ((now.c_iflag & ICRNL) != 0 || now.c_cc[VMIN] != 0 || now.c_cc[VTIME] != 0) return 4;
    if (!terminal.enterKeyMode()) return 5;  // asked again: still in key mode
    terminal.restore();
    tcgetattr(slave, &now);
    if (!sameSettings(now, before)) return 6;
    if (!terminal.enterKeyMode()) return 7;
  }
  // Leaving the object's life is a way out too.
  tcgetattr(slave, &now);
  return sameSettings(now, before) ? 0 : 8;
}

TEST(Terminal, KeyModeAndTheUsersSettingsAgainOnEveryWayOut) {
  Pty pty;
  const termios before = pty.settings();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(keyModeInOwnSession(pty.slave, before));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
  EXPECT_TRUE(sameSettings(pty.settings(), before));
}

// The watch with SIGINT and SIGPIPE at their defaults, whatever the test
// runner left them as (a shell without job control ignores SIGINT for
// background jobs).
class SignalWatchTest : public ::testing::Test {
 protected:
  SignalWatchTest() {
    struct sigaction fresh{};
    fresh.sa_handler = SIG_DFL;
    sigaction(SIGINT, &fresh, &previousInt_);
    sigaction(SIGPIPE, &fresh, &previousPipe_);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, &mask_);
  }
  ~SignalWatchTest() override {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGPIPE, &previousPipe_, nullptr);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  struct sigaction previousInt_{}, previousPipe_{};
  sigset_t mask_{};
};

bool readable(int fd) {
  pollfd one{fd, POLLIN, 0};
  return poll(&one, 1, 0) == 1;
}

TEST_F(SignalWatchTest, AnInterruptionIsTakenOnceAndWakesAWait) {
  SignalWatch watch;
  EXPECT_FALSE(watch.breakPending());
  raise(SIGINT);
  EXPECT_TRUE(readable(watch.wakeFd()));
  EXPECT_TRUE(watch.breakPending());
  EXPECT_FALSE(watch.terminationRequested()) << "Ctrl+C is no request to end";
  EXPECT_TRUE(watch.takeBreakRequest());
  EXPECT_FALSE(watch.takeBreakRequest());
  watch.drainWakeUps();
  EXPECT_FALSE(readable(watch.wakeFd()));

  raise(SIGTERM);
  EXPECT_TRUE(watch.terminationRequested());
  EXPECT_TRUE(watch.takeBreakRequest());
}

// The self-pipe is made by the first wait that asks for it: a signal that
// came before still leaves it readable, as does one that comes after.
TEST_F(SignalWatchTest, AWakeUpIsInThePipeWhenTheSignalCameBeforeOrAfterItWasMade) {
  struct Case {
    const char* what;
    int sig;
    bool beforeFirstWait;
  };
  const Case cases[] = {
      {"Ctrl+C before the first wait", SIGINT, true},
      {"Ctrl+C after the first wait's drain", SIGINT, false},
      {"a continue before the first wait", SIGCONT, true},
      {"a continue after the first wait's drain", SIGCONT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignalWatch watch;
    if (!c.beforeFirstWait) {
      watch.drainWakeUps();
      ASSERT_GE(watch.wakeFd(), 0);
      EXPECT_FALSE(readable(watch.wakeFd()));
    }
    raise(c.sig);
    ASSERT_GE(watch.wakeFd(), 0);
    EXPECT_TRUE(readable(watch.wakeFd()));
    watch.drainWakeUps();
    EXPECT_FALSE(readable(watch.wakeFd()));
    watch.takeBreakRequest();
  }
}

// Closing a terminal wakes a wait on it before the kernel sends its SIGHUP:
// the tool may see the hang-up first. That SIGHUP is the same request, not
// a second one that takes the signal's own effect; a request after it is.
TEST_F(SignalWatchTest, TheSigHupAfterAHangUpSeenFirstIsNoSecondRequest) {
  struct Case {
    const char* what;
    bool hangUpFirst;
    int then;      // a signal after the hang-up's SIGHUP, or 0
    int endedBy;   // 0: the process lives on
  };
  const Case cases[] = {
      {"hang-up seen, then its SIGHUP", true, 0, 0},
      {"SIGHUP, then the hang-up seen", false, 0, 0},
      {"hang-up, its SIGHUP, then SIGTERM", true, SIGTERM, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SignalWatch watch;
      if (c.hangUpFirst) watch.reportHangUp();
      raise(SIGHUP);
      if (!c.hangUpFirst) watch.reportHangUp();
      if (c.then != 0) raise(c.then);
      _exit(watch.terminationRequested() && watch.takeBreakRequest() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.endedBy == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                  : "exit status " + std::to_string(WEXITSTATUS(status)));
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endedBy);
    }
  }
}

TEST_F(SignalWatchTest, ACommandGetsTheMaskTheToolWasStartedWith) {
  // Blocked by whoever started the tool: the watch unblocks SIGINT for
  // itself, a command still gets it blocked, and the SIGPIPE that only the
  // tool ignores at its default.
  sigset_t started;
  sigemptyset(&started);
  sigaddset(&started, SIGINT);
  sigaddset(&started, SIGUSR1);
  sigprocmask(SIG_SETMASK, &started, nullptr);
  {
    SignalWatch watch;
    sigset_t now;
    sigprocmask(SIG_SETMASK, nullptr, &now);
    EXPECT_EQ(sigismember(&now, SIGINT), 0) << "a blocked Ctrl+C would be swallowed";
    const ChildSignals child = childSignals();
    EXPECT_EQ(sigismember(&child.mask, SIGINT), 1);
    EXPECT_EQ(sigismember(&child.mask, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&child.defaults, SIGPIPE), 1);
    // Caught here: the child drops the handler before it runs anything.
    EXPECT_EQ(sigismember(&child.defaults, SIGINT), 1);
    EXPECT_EQ(sigismember(&child.defaults, SIGUSR1), 0);
  }
  // Without a watch: the mask as it is now, no defaults.
  const ChildSignals plain = childSignals();
  EXPECT_EQ(sigismember(&plain.mask, SIGUSR1), 1);
  EXPECT_EQ(sigismember(&plain.defaults, SIGPIPE), 0);
  EXPECT_EQ(sigismember(&plain.defaults, SIGINT), 0);
}

TEST_F(SignalWatchTest, ASignalIgnoredAtTheStartStaysIgnoredForCommandsWhereTheToolLeavesIt) {
  // SIGQUIT ignored (nohup, a background job) is left so; SIGTERM is caught
  // all the same, so the command must not inherit the tool's handler.
  struct sigaction ignore{}, quitBefore{}, termBefore{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGQUIT, &ignore, &quitBefore);
  sigaction(SIGTERM, &ignore, &termBefore);
  {
    SignalWatch watch;
    const ChildSignals child = childSignals();
    EXPECT_EQ(sigismember(&child.defaults, SIGQUIT), 0);
    EXPECT_EQ(sigismember(&child.defaults, SIGTERM), 1);
  }
  sigaction(SIGQUIT, &quitBefore, nullptr);
  sigaction(SIGTERM, &termBefore, nullptr);
}

}  // namespace
}  // namespace wochlauf::posix
