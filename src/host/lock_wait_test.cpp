/*
 * Runs the wait on time points made up by the test, so no test sleeps or depends on the real
 * clock. The first test plays the caller's loop, moving its own time on by each pause it is given.
 */
#include "host/lock_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wochlauf {
namespace {

using namespace std::chrono_literals;

TEST(LockWait, TellsAfterASecondSleepsGrowingPausesAndEndsAtItsPatience) {
  std::vector<std::string> notices;
  const LockWait::Clock::time_point start{};
  LockWait wait("WOCHLAUF.LOG", 3s, [&](const std::string& text) { notices.push_back(text); },
                start);
  // The tries of the wait, each after the pause the one before was given.
  auto now = start;
  int tries = 0;
  std::vector<long long> pauses;
  while (const auto pause = wait.next(now)) {
    ++tries;
    pauses.push_back(pause->count());
    // `now` is still the moment next() was asked at, so a try at exactly one second must already
    // have given the notice.
    if (now - start < 1s) {
      EXPECT_TRUE(notices.empty()) << "told too early, at " << (now - start).count();
    } else {
      EXPECT_EQ(notices.size(), 1u);
    }
    now += *pause;
  }
  EXPECT_GE(now - start, 3s);
  // Uncut, the pauses would add up to 255 + 11 * 250 = 3005 ms: the last one has to shrink to what
  // is left.
  EXPECT_LE(now - start, 3s + 1ms);
  ASSERT_EQ(notices, std::vector<std::string>{"WOCHLAUF.LOG ist gesperrt; warte bis zu 3 s ..."});
  const std::vector<long long> first = {1, 2, 4, 8, 16, 32, 64, 128, 250, 250};
  ASSERT_GE(pauses.size(), first.size());
  EXPECT_EQ(std::vector<long long>(pauses.begin(), pauses.begin() + 10), first);
  // Three seconds cost about 20 wake-ups, not thousands.
  EXPECT_LE(tries, 25);
}

TEST(LockWait, NoPatienceGivesUpAtTheFirstTry) {
  int notices = 0;
  LockWait wait("X", 0s, [&](const std::string&) { ++notices; }, {});
  // Asked at its very start, a wait of zero seconds is already spent.
  EXPECT_FALSE(wait.next({}));
  EXPECT_EQ(notices, 0);
}

TEST(LockWait, ThePatienceComesFromWholeSecondsUpToAnHour) {
  // A number out of range falls back to 60 and is not clamped: 3601 does not become 3600.
  const struct {
    const char* setting;
    long long seconds;
  } cases[] = {
      {nullptr, 60}, {"", 60},    {"5", 5},       {"0", 0},   {"3600", 3600},
      {"3601", 60},  {"-1", 60},  {"2s", 60},     {" 2", 60}, {"99999999999999999999", 60},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logPatienceFrom(c.setting).count(), c.seconds)
        << (c.setting == nullptr ? "(not set)" : c.setting);
  }
}

}  // namespace
}  // namespace wochlauf
