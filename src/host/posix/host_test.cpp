#include "host/posix/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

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
  // How long `calls` waitBriefly calls take.
  std::chrono::milliseconds timeWaits(int calls) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) host->waitBriefly();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  ScratchDir dir;
  std::unique_ptr<HostServices> host;

 private:
  int keys_[2] = {-1, -1};
  int console_ = -1;
};

TEST_F(PipeHostTest, EachByteIsAKeyAndTheEndIsReported) {
  EXPECT_EQ(host->pollKey(), "");
  EXPECT_FALSE(host->keyboardEnded());
  type("p\x1b[A\xc3\xbc");
  const std::vector<std::string> expected = {"p", "\x1b", "[", "A", "\xc3", "\xbc"};
  for (const auto& key : expected) EXPECT_EQ(host->pollKey(), key);
  EXPECT_EQ(host->pollKey(), "");
  EXPECT_FALSE(host->keyboardEnded()) << "a pause is no end";

  type("u");
  EXPECT_FALSE(host->keyboardEnded());
  EXPECT_EQ(host->pollKey(), "u") << "asking for the end must not lose a key";
  endKeys();
  EXPECT_TRUE(host->keyboardEnded());
  EXPECT_EQ(host->pollKey(), "");
  EXPECT_FALSE(host->interactiveConsole());
}

TEST_F(PipeHostTest, WaitBrieflySleepsButWakesForAKey) {
  const auto idle = timeWaits(4);
  EXPECT_GE(idle.count(), 4 * 20);
  EXPECT_LE(idle.count(), 4 * 100);

  type("x");
  EXPECT_LT(timeWaits(1).count(), 15) << "a waiting key ends the wait at once";
  EXPECT_EQ(host->pollKey(), "x");

  // At the end of the input the pipe is always "readable"; the wait must
  // still give up the processor rather than spin.
  endKeys();
  EXPECT_GE(timeWaits(4).count(), 4 * 20);
  EXPECT_TRUE(host->keyboardEnded());
  EXPECT_GE(timeWaits(4).count(), 4 * 20);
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

}  // namespace
}  // namespace wochlauf::posix
