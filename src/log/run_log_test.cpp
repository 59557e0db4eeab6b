#include "log/run_log.h"

#include <gtest/gtest.h>

#include "log/launch_plan.h"
#include "run/run_context.h"
#include "schedule/select_entry.h"
#include "support/scripted_host.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;

class RunLogTest : public ::testing::Test {
 protected:
  RunLogTest() : ctx(host) {
    host.setClock(2004, 4, 12, 8, 15, 2);
    ctx.startDrive = "D:";
    ctx.startDirectory = "\"D:\\MEINE DATEN\"";
    ctx.todayCode = "Mo";
    ctx.yearText = "2004";
    ctx.monthText = "04";
    ctx.dayText = "12";
  }
  void open() { ctx.logFile = host.openForAppending("WOCHLAUF.LOG"); }
  std::string log() { return host.files["WOCHLAUF.LOG"]; }

  ScriptedHost host;
  RunContext ctx;
};

TEST_F(RunLogTest, EveryLineFormWithCrLfAndItsOwnStamp) {
  open();
  RunLog::writeHeader(ctx);
  ctx.selectedCount = 7;
  host.now += 61;
  RunLog::writeEntry(ctx, ScheduleEntry{5, true, "x$y"}, "p");
  RunLog::writeLaunchPlan(ctx, LaunchPlan{"\\X.EXE", "", "", "", "X.EXE"});
  RunLog::writeNoneSelected(ctx);
  RunLog::writeEnd(ctx);
  EXPECT_EQ(log(),
            "04-12-2004 08:15:02 START 1.05\r\n"
            "04-12-2004 08:15:02 D:\r\n"
            "04-12-2004 08:15:02 \"D:\\MEINE DATEN\"\r\n"
            "04-12-2004 08:15:02 Mo 2004-04-12\r\n"
            "04-12-2004 08:16:03   7 $x$y$p\r\n"
            "04-12-2004 08:16:03 \r\n"
            "04-12-2004 08:16:03 \r\n"
            "04-12-2004 08:16:03 X.EXE\r\n"
            "04-12-2004 08:16:03 \\X.EXE\r\n"
            "04-12-2004 08:16:03 \r\n"
            "04-12-2004 08:16:03   0\r\n"
            "04-12-2004 08:16:03 ENDE\r\n"
            "\r\n");
}

// The checker's day runs launch with no log: the plan's lines are neither
// stamped nor written anywhere.
TEST_F(RunLogTest, WithoutALogFileALaunchPlanIsNotEvenStamped) {
  host.tickPerTimeRead = 1;
  const auto before = host.now;
  RunLog::writeLaunchPlan(ctx, LaunchPlan{"\\X.EXE", "/A", "\\", "C:", "X.EXE"});
  EXPECT_EQ(host.now, before);
  EXPECT_TRUE(host.files.empty());
}

TEST_F(RunLogTest, StampIsReadAnewForEveryLineAndFollowsMidnight) {
  host.setClock(2004, 4, 12, 23, 59, 59);
  host.tickPerTimeRead = 1;  // every line a second later
  open();
  RunLog::writeHeader(ctx);
  EXPECT_EQ(log(),
            "04-12-2004 23:59:59 START 1.05\r\n"
            "04-13-2004 00:00:00 D:\r\n"
            "04-13-2004 00:00:01 \"D:\\MEINE DATEN\"\r\n"
            "04-13-2004 00:00:02 Mo 2004-04-12\r\n");
}

TEST_F(RunLogTest, AppendsAfterEarlierBlocksAndReplacesAnEndOfFileMark) {
  const struct {
    const char* name;
    std::string before;
    std::string after;  // with "<new>" standing for the new line
  } cases[] = {
      {"new file", "", "<new>"},
      {"plain text", "alt\r\n", "alt\r\n<new>"},
      {"mark at the end", "alt\r\n\x1a", "alt\r\n<new>"},
      {"first of two marks", "alt\x1a\x1a", "alt<new>"},
      // Text after a mark is never overwritten: the mark after it counts,
      // or the end of the file.
      {"mark with text after it", "alt\x1a" "ab\x1a", "alt\x1a" "ab<new>"},
      {"mark before a long tail", "alt\x1a" + std::string(40, 'z'),
       "alt\x1a" + std::string(40, 'z') + "<new>"},
      // The file is never cut short: the padding after the mark that the new
      // line does not overwrite stays.
      {"mark before long padding", "alt\x1a" + std::string(40, '\0'),
       "alt<new>" + std::string(40 + 1 - 32, '\0')},
      // Only the last 128 bytes are searched.
      {"mark too far back", "\x1a" + std::string(128, '\0'),
       "\x1a" + std::string(128, '\0') + "<new>"},
      {"mark just inside", "x\x1a" + std::string(127, '\x1a'),
       "x<new>" + std::string(127 + 1 - 32, '\x1a')},
  };
  const std::string line = "04-12-2004 08:15:02 START 1.05\r\n";
  ASSERT_EQ(line.size(), 32u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.files.clear();
    if (!c.before.empty()) host.files["WOCHLAUF.LOG"] = c.before;
    open();
    ctx.host.writeBytes(*ctx.logFile, line);
    std::string expected = c.after;
    expected.replace(expected.find("<new>"), 5, line);
    EXPECT_EQ(log(), expected);
    host.closeAllFiles();
  }
}

}  // namespace
}  // namespace wochlauf
