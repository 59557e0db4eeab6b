#include "launch/countdown.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "run/run_context.h"
#include "schedule/select_entry.h"
#include "support/scripted_host.h"
#include "support/step_fixture.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;
using Seconds = std::vector<long>;

using testing::kCountdownHint;

TEST(SecondOfDay, ReadsHoursMinutesAndSeconds) {
  const struct {
    const char* text;
    long seconds;
  } cases[] = {{"00:00:00", 0},     {"00:00:01", 1},     {"08:09:07", 29347},
               {"09:08:09", 32889}, {"12:34:56", 45296}, {"23:59:59", 86399},
               {"24:00:00", 86400}};
  for (const auto& c : cases) EXPECT_EQ(secondOfDay(c.text), c.seconds) << c.text;
}

class CountdownTest : public testing::StepTest<> {
 protected:
  CountdownTest() { host.writeBytes(*ctx.logFile, "entry\r\n"); }

  void countdown(float waitSeconds) {
    ScheduleEntry entry;
    entry.waitSeconds = waitSeconds;
    entry.commandText = "x";
    start = host.now;
    runCountdown(ctx, entry);
  }

  // The whole-second reading the countdown works with: the clock text's
  // second of the day, counted on past midnight.
  long elapsedAt(double at) const {
    const auto secondOf = [this](double t) {
      const std::string text = host.timeTextAt(t);
      return std::stol(text.substr(0, 2)) * 3600 + std::stol(text.substr(3, 2)) * 60 +
             std::stol(text.substr(6, 2));
    };
    const long startSecond = secondOf(start);
    long nowSecond = secondOf(at);
    if (nowSecond < startSecond) nowSecond += 86400;
    return nowSecond - startSecond;
  }

  // The elapsed seconds at which each dot was written.
  Seconds dots() const {
    Seconds seconds;
    for (const auto& event : host.console)
      if (event.kind == ScriptedHost::Kind::Text && event.text == ".")
        seconds.push_back(elapsedAt(event.at));
    return seconds;
  }

  // The hint first, then nothing but dots, then the one empty line.
  void expectLineShape(bool ended) const {
    ASSERT_FALSE(host.console.empty());
    EXPECT_EQ(host.console.front().kind, ScriptedHost::Kind::Text);
    EXPECT_EQ(host.console.front().text, kCountdownHint);
    const std::size_t last = host.console.size() - (ended ? 1 : 0);
    for (std::size_t i = 1; i < last; ++i) {
      EXPECT_EQ(host.console[i].kind, ScriptedHost::Kind::Text);
      EXPECT_EQ(host.console[i].text, ".");
    }
    if (ended) {
      EXPECT_EQ(host.console.back().kind, ScriptedHost::Kind::Line);
      EXPECT_EQ(host.console.back().text, "");
    }
  }

  long endElapsed() const { return elapsedAt(host.console.back().at); }

  double start = 0;
};

Seconds oneTo(long last) {
  Seconds seconds;
  for (long s = 1; s <= last; ++s) seconds.push_back(s);
  return seconds;
}

Seconds everyOther(long first, long last) {
  Seconds seconds;
  for (long s = first; s <= last; s += 2) seconds.push_back(s);
  return seconds;
}

Seconds oneToThen(long last, long then) {
  Seconds seconds = oneTo(last);
  seconds.push_back(then);
  return seconds;
}

TEST_F(CountdownTest, DotsAtTheListedSecondsAndEndAfterTheWait) {
  const struct {
    float wait;
    bool confirmationMode;
    Seconds dots;
    long end;
  } cases[] = {
      {2, false, {1, 2, 3}, 3},
      // Confirmation mode waits 2 s whatever the entry says.
      {10, true, {1, 2, 3}, 3},
      {1, true, {1, 2, 3}, 3},
      {3600, true, {1, 2, 3}, 3},
      {0.5f, false, {1}, 1},
      {10, false, oneTo(11), 11},
      {29, false, oneTo(30), 30},
      {30, false, oneToThen(29, 31), 31},
      {58, false, everyOther(1, 59), 59},
      {100, false, {1,  4,  7,  11, 14, 18, 21, 25, 28, 32, 35, 38, 42, 45, 49,
                    52, 56, 59, 63, 66, 69, 73, 76, 80, 83, 87, 90, 94, 97, 100},
       101},
      {3600, false, {1,    125,  249,  373,  497,  621,  745,  869,  994,  1118,
                     1242, 1366, 1490, 1614, 1738, 1863, 1987, 2111, 2235, 2359,
                     2483, 2607, 2732, 2856, 2980, 3104, 3228, 3352, 3476, 3601},
       3601},
  };
  // A start in the middle of a clock second must not shift the dots.
  for (const double startFraction : {0.0, 0.3, 0.6}) {
    for (const auto& c : cases) {
      SCOPED_TRACE("wait " + std::to_string(c.wait) + (c.confirmationMode ? " /p" : "") +
                   ", start +" + std::to_string(startFraction));
      host.console.clear();
      host.setClock(2004, 4, 12, 8, 0, startFraction);
      ctx.confirmationMode = c.confirmationMode;
      countdown(c.wait);
      expectLineShape(true);
      EXPECT_EQ(dots(), c.dots);
      EXPECT_EQ(endElapsed(), c.end);
      EXPECT_LE(kCountdownHint.size() + c.dots.size(), 80u);
      EXPECT_EQ(host.openFileCount(), 1u);
    }
  }
}

TEST_F(CountdownTest, WakesOnlyWhenADotOrTheEndIsDue) {
  // The clock reading is the only thing a countdown waits for, and only
  // the readings that bring a dot or the end: one wake-up for each, none in
  // between (a 58 s wait wakes 30 times, not 59).
  for (const double startFraction : {0.0, 0.3, 0.6}) {
    for (const float wait : {0.5f, 2.0f, 10.0f, 30.0f, 58.0f, 100.0f, 3600.0f}) {
      SCOPED_TRACE("wait " + std::to_string(wait) + ", start +" + std::to_string(startFraction));
      host.console.clear();
      host.setClock(2004, 4, 12, 8, 0, startFraction);
      host.wakeUps = 0;
      countdown(wait);
      Seconds due = dots();
      if (due.empty() || due.back() != endElapsed()) due.push_back(endElapsed());
      EXPECT_EQ(host.wakeUps, static_cast<long>(due.size()));
    }
  }
}

TEST_F(CountdownTest, AKeySourceThatNeverRunsDryEndsIt) {
  // A pipe fed by `yes`: the flush takes what it may, then the next key
  // ends the countdown in its first pass.
  host.endlessKey = "y";
  countdown(10);
  expectLineShape(true);
  EXPECT_EQ(dots(), Seconds{});
  EXPECT_LE(host.endlessKeysTaken, kMostKeysFlushed + 1);
  EXPECT_EQ(host.openFileCount(), 1u);
}

TEST_F(CountdownTest, AFlushEndsOnceTheClockHasMovedOn) {
  // Keys that keep coming slowly: the flush gives up after about a second
  // rather than after its count.
  host.endlessKey = "y";
  host.tickPerTimeRead = 0.3;
  const double before = host.now;
  flushKeyboard(ctx);
  EXPECT_LT(host.endlessKeysTaken, kMostKeysFlushed);
  EXPECT_GT(host.endlessKeysTaken, 64);
  EXPECT_LE(host.now - before, 2.5);
}

TEST_F(CountdownTest, GoesOnAcrossMidnight) {
  host.setClock(2004, 4, 12, 23, 59, 50);
  countdown(20);
  expectLineShape(true);
  EXPECT_EQ(dots(), oneTo(21));
  EXPECT_EQ(endElapsed(), 21);
  // The 10th dot comes with the reading 24:00:00 of the day's last half
  // second, the 15th with 00:00:05 of the next day.
  std::vector<std::string> readings;
  for (const auto& event : host.console)
    if (event.text == ".") readings.push_back(host.timeTextAt(event.at));
  ASSERT_EQ(readings.size(), 21u);
  EXPECT_EQ(readings[9], "24:00:00");
  EXPECT_EQ(readings[14], "00:00:05");
  EXPECT_EQ(readings[20], "00:00:11");
}

TEST_F(CountdownTest, ClockSetBackEndsItWithOneDot) {
  host.clockSetAt(host.now + 5.0, -3600);
  countdown(10);
  expectLineShape(true);
  // Five dots on the way; the first reading after the change counts as a
  // day later: one more dot, and the wait is over.
  ASSERT_EQ(host.console.size(), 1u + 6u + 1u);
  EXPECT_EQ(host.console[6].at, host.console.back().at);
  EXPECT_LT(host.console.back().at, start);
}

Seconds joined(std::initializer_list<Seconds> parts) {
  Seconds seconds;
  for (const auto& part : parts) seconds.insert(seconds.end(), part.begin(), part.end());
  return seconds;
}

Seconds fromTo(long first, long last) {
  Seconds seconds;
  for (long s = first; s <= last; ++s) seconds.push_back(s);
  return seconds;
}

TEST_F(CountdownTest, ASetClockGivesTheDotsOfAClockReadEverySecond) {
  const struct {
    const char* name;
    float wait;
    double at, by;  // the clock is set `by` seconds, `at` seconds into the wait
    Seconds dots;
    long end;
    double endsAt;  // the clock when it ends, from the start
  } cases[] = {
      // The readings left behind get their dots one a second, as a countdown
      // that read every second would write them, then every other again.
      {"forward 20 s", 58, 10.2, 20,
       joined({everyOther(1, 9), fromTo(30, 49), everyOther(51, 59)}), 59, 58.5},
      {"back 10 s", 58, 20.2, -10, joined({everyOther(1, 19), everyOther(21, 59)}), 59, 58.5},
      // Past the wait: one dot and the end, at the setting, not at the next
      // dot. Before the start (a day later by the midnight rule): the same,
      // once the wait for the next dot would have ended (a second after it).
      {"forward an hour", 3600, 200.2, 3600, {1, 125, 3800}, 3800, 3800.2},
      {"back an hour", 3600, 200.2, -3600, {1, 125, 83050}, 83050, 249.5 - 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.console.clear();
    host.setClock(2004, 4, 12, 8, 0, 0);
    host.clockSetAt(host.now + c.at, c.by);
    countdown(c.wait);
    expectLineShape(true);
    EXPECT_EQ(dots(), c.dots);
    EXPECT_EQ(endElapsed(), c.end);
    EXPECT_NEAR(host.console.back().at - start, c.endsAt, 1e-6);
  }
}

TEST_F(CountdownTest, AnyKeyEndsItInThePassThatReadsIt) {
  for (const std::string& key :
       {std::string("x"), std::string("P"), std::string("7"), std::string("\r"),
        std::string("\x1b"), std::string("\x03"), std::string(" "),
        std::string("\0H", 2), std::string("\0;", 2), std::string("\0\x1e", 2)}) {
    SCOPED_TRACE("key " + std::to_string(key.size()) + " bytes, last " +
                 std::to_string(static_cast<unsigned char>(key.back())));
    host.console.clear();
    host.setClock(2004, 4, 12, 8, 0, 0);
    // 2.5 s is the first reading of 08:00:03: the pass that reads the key
    // also writes the third dot.
    host.keyAt(host.now + 2.5, key);
    countdown(10);
    expectLineShape(true);
    EXPECT_EQ(dots(), oneTo(3));
    EXPECT_EQ(endElapsed(), 3);
    EXPECT_EQ(host.console[3].at, host.console.back().at);
    EXPECT_EQ(host.openFileCount(), 1u);
  }
}

TEST_F(CountdownTest, KeysTypedBeforeItAreThrownAway) {
  for (const std::string& key : {std::string("x"), std::string("a"), std::string("A"),
                                std::string("\0H", 2)}) {
    host.console.clear();
    host.setClock(2004, 4, 12, 8, 0, 0);
    // Typed while the program ran, and more than one of them.
    host.keyDuring("PROG.EXE ", key);
    host.keyDuring("PROG.EXE ", "y");
    host.runCommand("PROG.EXE ");
    countdown(3);
    expectLineShape(true);
    EXPECT_EQ(dots(), oneTo(4));
    EXPECT_EQ(endElapsed(), 4);
    EXPECT_EQ(host.pollKey(), "");
  }
}

TEST_F(CountdownTest, AEndsTheRunWithoutALineEnd) {
  const struct {
    const char* key;
    double after;
    float wait;
    Seconds dots;
  } cases[] = {
      {"a", 1.75, 10, {1, 2}},
      {"A", 1.75, 10, {1, 2}},
      // In the pass whose reading is past the wait, the key still counts
      // first.
      {"a", 2.5, 2, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " after " + std::to_string(c.after));
    host.console.clear();
    host.setClock(2004, 4, 12, 8, 0, 0);
    openLog();
    host.keyAt(host.now + c.after, c.key);
    try {
      countdown(c.wait);
      ADD_FAILURE() << "the countdown returned";
    } catch (const RunEnded& end) {
      EXPECT_EQ(end.status, 0);
    }
    expectLineShape(false);
    EXPECT_EQ(dots(), c.dots);
    EXPECT_EQ(host.openFileCount(), 0u);
    EXPECT_EQ(host.files["WOCHLAUF.LOG"], "entry\r\n");
  }
}

TEST_F(CountdownTest, AInTheFirstPassEndsTheRunBeforeAnyDot) {
  // The clock moves a little with every reading, so the key arrives after
  // the keyboard was emptied but before the first pass polls it.
  host.tickPerTimeRead = 0.01;
  host.keyAt(host.now + 0.015, "a");
  EXPECT_THROW(countdown(10), RunEnded);
  ASSERT_EQ(host.console.size(), 1u);
  EXPECT_EQ(host.console.front().text, kCountdownHint);
  EXPECT_EQ(host.openFileCount(), 0u);
}

TEST_F(CountdownTest, BreakEndsTheRunRightAfterTheDots) {
  host.breakAt(host.now + 2.75);
  EXPECT_THROW(countdown(10), RunEnded);
  EXPECT_EQ(host.transcript(), kCountdownHint + "...*Unterbrochen*");
  EXPECT_EQ(host.openFileCount(), 0u);
}

}  // namespace
}  // namespace wochlauf
