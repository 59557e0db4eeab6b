#include "host/posix/host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::EnvVar;
using testing::ScratchDir;

// A host whose keyboard is a pipe the test writes into.
class PipeHostTest : public ::testing::Test {
 protected:
  PipeHostTest() {
    EXPECT_EQ(pipe(keys_), 0);
    console_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    HostOptions options;
    options.keyboardFd = keys_[0];
    options.consoleFd = console_;
    options.errorFd = console_;
    options.commandTail = "/P";
    host = makePosixHost(options);
  }
  ~PipeHostTest() override {
    host.reset();
    close(keys_[0]);
    endKeys();
    close(console_);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(keys_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void endKeys() {
    if (keys_[1] >= 0) close(keys_[1]);
    keys_[1] = -1;
  }

  ScratchDir dir;
  std::unique_ptr<HostServices> host;

 private:
  int keys_[2] = {-1, -1};
  int console_ = -1;
};

// The keys themselves are KeyInput's (key_input_test.cpp); here the host's
// wiring of them.
TEST_F(PipeHostTest, KeysComeThroughAndAPipeIsNoInteractiveConsole) {
  EXPECT_EQ(host->pollKey(), "");
  type("p");
  EXPECT_FALSE(host->keyboardEnded());
  EXPECT_EQ(host->pollKey(), "p");
  endKeys();
  EXPECT_TRUE(host->keyboardEnded());
  EXPECT_FALSE(host->interactiveConsole());
}

TEST_F(PipeHostTest, InterruptionRequestsAreTakenOnceEach) {
  EXPECT_FALSE(host->breakRequested());
  raise(SIGINT);
  EXPECT_TRUE(host->breakRequested());
  EXPECT_FALSE(host->breakRequested());

  raise(SIGTERM);
  EXPECT_TRUE(host->breakRequested());
  EXPECT_FALSE(host->breakRequested());
}

TEST_F(PipeHostTest, CommandsRunInTheHostsCurrentDirectory) {
  dir.mkdir("sub dir");
  EXPECT_EQ(host->currentDirectory(), dir.driveForm());
  host->runCommand("cd \"sub dir\"");
  EXPECT_EQ(host->currentDirectory(), dir.driveForm("sub dir"));
  host->runCommand("pwd > here.txt");
  EXPECT_EQ(dir.read("sub dir/here.txt"), dir / "sub dir" + "\n");
  EXPECT_EQ(host->commandTail(), "/P");
}

// The signal lines of /proc/self/status as a command sees them.
struct ChildSignalState {
  unsigned long long blocked = 0;
  unsigned long long ignored = 0;
};

ChildSignalState readChildSignals(const std::string& file) {
  ChildSignalState state;
  const std::string text = ScratchDir::readFile(file);
  for (const auto& [key, value] : {std::pair{"SigBlk:", &state.blocked},
                                   std::pair{"SigIgn:", &state.ignored}}) {
    const auto at = text.find(key);
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos) *value = std::stoull(text.substr(at + 7), nullptr, 16);
  }
  return state;
}

constexpr unsigned long long bit(int sig) { return 1ULL << (sig - 1); }

TEST(HostSignals, CommandsStartWithTheMaskAndPipeHandlingTheToolWasStartedWith) {
  ScratchDir dir;
  const int console = open("/dev/null", O_WRONLY | O_CLOEXEC);
  struct Case {
    const char* what;
    bool pipeIgnoredAtStart;
  };
  for (const Case& c : {Case{"SIGPIPE at its default", false}, Case{"SIGPIPE ignored", true}}) {
    SCOPED_TRACE(c.what);
    // As if started by a parent that left two signals blocked, one of which
    // the tool needs for itself.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGHUP);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_SETMASK, &blocked, &before);
    struct sigaction pipeBefore{}, pipeAtStart{};
    pipeAtStart.sa_handler = c.pipeIgnoredAtStart ? SIG_IGN : SIG_DFL;
    sigaction(SIGPIPE, &pipeAtStart, &pipeBefore);
    {
      HostOptions options;
      options.keyboardFd = console;
      options.consoleFd = console;
      options.errorFd = console;
      auto host = makePosixHost(options);
      // The tool itself hears a hang-up, and a closed console kills it not.
      sigset_t own;
      sigprocmask(SIG_SETMASK, nullptr, &own);
      EXPECT_FALSE(sigismember(&own, SIGHUP));
      EXPECT_TRUE(sigismember(&own, SIGUSR1));
      struct sigaction pipeNow{};
      sigaction(SIGPIPE, nullptr, &pipeNow);
      EXPECT_EQ(pipeNow.sa_handler, SIG_IGN);

      // The empty command starts $SHELL itself, with no /bin/sh in between
      // (dash clears its mask at start): here a "shell" that copies its own
      // status over its script.
      dir.write("shell", "#!/bin/cp /proc/self/status\n", true);
      {
        EnvVar shell("SHELL", dir / "shell");
        host->runCommand("");
      }
      const ChildSignalState child = readChildSignals(dir / "shell");
      EXPECT_EQ(child.blocked, bit(SIGHUP) | bit(SIGUSR1)) << std::hex << child.blocked;
      EXPECT_EQ((child.ignored & bit(SIGPIPE)) != 0, c.pipeIgnoredAtStart) << std::hex << child.ignored;
    }
    sigaction(SIGPIPE, &pipeBefore, nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  close(console);
}

}  // namespace
}  // namespace wochlauf::posix
