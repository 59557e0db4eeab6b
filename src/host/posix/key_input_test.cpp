#include "host/posix/key_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/clock_reading.h"
#include "host/posix/clock.h"
#include "host/posix/terminal.h"

namespace wochlauf::posix {
namespace {

// Keys from a pipe the test writes into, with the host's signal watch.
class PipeKeysTest : public ::testing::Test {
 protected:
  ~PipeKeysTest() override {
    joinWriter();
    close(pipe_.fds[0]);
    endKeys();
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(pipe_.fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void endKeys() {
    if (pipe_.fds[1] >= 0) close(pipe_.fds[1]);
    pipe_.fds[1] = -1;
  }
  void typeLater(const std::string& bytes) {
    writer_ = std::thread([this, bytes] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      type(bytes);
    });
  }
  // After the wait it interrupts has begun (or just before: either way the
  // wait must end).
  void signalLater(int sig) {
    const pthread_t waiting = pthread_self();
    writer_ = std::thread([waiting, sig] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pthread_kill(waiting, sig);
    });
  }
  void joinWriter() {
    if (writer_.joinable()) writer_.join();
  }

 private:
  // Made before the keys that read it.
  struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    int fds[2] = {-1, -1};
  } pipe_;
  std::thread writer_;

 protected:
  SignalWatch signals;
  Terminal terminal{pipe_.fds[0]};
  KeyInput keys{pipe_.fds[0], terminal, signals, false};
};

TEST_F(PipeKeysTest, EachByteIsAKeyAndTheEndIsReported) {
  EXPECT_EQ(keys.poll(), "");
  EXPECT_FALSE(keys.ended());
  type("p\x1b[A\xc3\xbc");
  const std::vector<std::string> expected = {"p", "\x1b", "[", "A", "\xc3", "\xbc"};
  for (const auto& key : expected) EXPECT_EQ(keys.poll(), key);
  EXPECT_EQ(keys.poll(), "");
  EXPECT_FALSE(keys.ended()) << "a pause is no end";

  type("u");
  EXPECT_FALSE(keys.ended());
  EXPECT_EQ(keys.poll(), "u") << "asking for the end must not lose a key";
  endKeys();
  EXPECT_TRUE(keys.ended());
  EXPECT_EQ(keys.poll(), "");
}

// The time text's second of the day now.
long readingNow() {
  const std::string text = currentClockTexts().time;
  return std::stol(text.substr(0, 2)) * 3600 + std::stol(text.substr(3, 2)) * 60 +
         std::stol(text.substr(6, 2));
}

long nextReading() { return (readingNow() + 1) % 86400; }

TEST_F(PipeKeysTest, TheClockWaitSleepsUntilTheReadingItWasGiven) {
  for (const long ahead : {1, 2, 1}) {
    const long wanted = (readingNow() + ahead) % 86400;
    keys.waitForKeyOrSecond(wanted);
    EXPECT_EQ(readingsUntil(readingNow(), wanted), 0) << "woke before the reading " << wanted;
  }
}

// The last stretch before the moment is waited out awake; the rest of the
// second is slept. A wait that spun through it would use the whole second.
TEST_F(PipeKeysTest, TheClockWaitSleepsAllButItsLastMoments) {
  timespec before{}, after{};
  ASSERT_EQ(clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before), 0);
  const long wanted = (readingNow() + 2) % 86400;
  keys.waitForKeyOrSecond(wanted);
  ASSERT_EQ(clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after), 0);
  EXPECT_EQ(readingsUntil(readingNow(), wanted), 0) << "woke before the reading " << wanted;
  EXPECT_LT(nanosecondsOf(after) - nanosecondsOf(before), 50'000'000LL)
      << "more than 50 ms of processor time in a wait of one to two seconds";
}

// The caller read the clock and chose the second after its reading; then
// the clock was set before the wait began. Counted from the new time, that
// second would be two minutes away (or long past): either way the wait ends
// at once, far from the minute it could take, and the caller's next
// reading sees the new time.
TEST_F(PipeKeysTest, AClockSetAfterTheCallersReadingEndsTheWaitAtOnce) {
  struct Case {
    const char* what;
    long setBy;  // seconds the clock was set by since the caller's reading
  };
  for (const Case& c : {Case{"set back", -120}, Case{"set forward", 120}}) {
    SCOPED_TRACE(c.what);
    timespec now{};
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
    const long before = readingNow();
    const timespec readAt{now.tv_sec - c.setBy, now.tv_nsec};
    const long wanted = ((before - c.setBy + 1) % 86400 + 86400) % 86400;
    keys.waitForKeyOrSecond(wanted, readAt);
    EXPECT_GT(readingsUntil(readingNow(), (before + 60) % 86400), 0)
        << "the wait went on towards the second " << wanted << " by the set clock";
  }
}

TEST_F(PipeKeysTest, WaitsEndForAKeyTypedBeforeOrDuringThem) {
  type("x");
  keys.waitForKey();
  EXPECT_EQ(keys.poll(), "x");
  keys.waitForKeyOrSecond(nextReading());  // returns at once? then nothing was lost
  EXPECT_EQ(keys.poll(), "");

  typeLater("y");
  keys.waitForKey();
  joinWriter();
  EXPECT_EQ(keys.poll(), "y");
}

TEST_F(PipeKeysTest, AtTheEndOfTheInputOnlyTheClockIsWaitedFor) {
  // At the end of the input the pipe is always "readable": the wait for a
  // key must report the end rather than sleep on it, and the clock wait must
  // still sleep rather than spin.
  endKeys();
  keys.waitForKey();
  EXPECT_TRUE(keys.ended());
  keys.waitForKey();
  for (int i = 0; i < 2; ++i) {
    const std::string before = currentClockTexts().time;
    keys.waitForKeyOrSecond(nextReading());
    EXPECT_NE(currentClockTexts().time, before) << "the clock wait returned at once";
  }
  EXPECT_TRUE(keys.ended());
  EXPECT_EQ(keys.poll(), "");
}

TEST_F(PipeKeysTest, AnInterruptionEndsAWaitWithoutTimeout) {
  for (const int sig : {SIGINT, SIGTERM}) {
    signalLater(sig);
    keys.waitForKey();
    joinWriter();
    EXPECT_TRUE(signals.takeBreakRequest());
  }
  // A request that came before the wait began ends it as well.
  raise(SIGINT);
  keys.waitForKey();
  keys.pause(60'000);
  EXPECT_TRUE(signals.takeBreakRequest());
}

// The signal that lands after the wait has looked for a request and before
// it sleeps: only the signal watch's wake-up can end that sleep, and it must
// at once. Should it not, a key typed much later frees the test and shows.
TEST_F(PipeKeysTest, ASignalRightBeforeTheSleepEndsTheWaitAtOnce) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    int raised = 0;
    keys.beforeSleepForTest([&] {
      if (raised++ == 0) raise(sig);
    });
    std::mutex lock;
    std::condition_variable returned;
    bool done = false;
    std::thread rescue([&] {
      std::unique_lock<std::mutex> held(lock);
      if (!returned.wait_for(held, std::chrono::seconds(20), [&] { return done; })) type("k");
    });
    keys.waitForKey();
    {
      const std::lock_guard<std::mutex> held(lock);
      done = true;
    }
    returned.notify_one();
    rescue.join();
    keys.beforeSleepForTest(nullptr);
    EXPECT_EQ(raised, 1) << "the wait never came to its sleep";
    EXPECT_EQ(keys.poll(), "") << "the wait slept through the signal until a key came";
    EXPECT_TRUE(signals.takeBreakRequest());
  }
}

}  // namespace
}  // namespace wochlauf::posix
