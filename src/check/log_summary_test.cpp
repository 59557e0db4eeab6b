/*
 * Reads logs through LogSummary and holds the runs and damaged lines it reports against what each
 * log was built to contain. Most logs are put together by block(), go through summaryOf(), which
 * feeds them whole or in small pieces and gathers what the two sinks receive, and are then
 * compared field by field. One test instead lets the program itself write the log through a
 * scripted host and reads that back. The expected line numbers are counted by hand from the number
 * of lines block() writes, so a change to its shape moves them throughout. Results per weekday are
 * known after finish() and not before.
 */
#include "check/log_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "run/run_driver.h"
#include "support/scripted_host.h"

namespace wochlauf::check {
namespace {

// Holds copies, because the run passed to the sink lives in a slot that a later run overwrites.
struct Summary {
  std::vector<LoggedRun> runs;
  std::vector<std::pair<long, std::string>> damaged;
  long early = 0;
  std::array<std::optional<LoggedRun>, kDays> last;
};

// A piece of 0 feeds the log in one call; any other value cuts it into pieces of that many bytes,
// so that stamps, words and the two bytes of a line end fall apart between calls. The result must
// not depend on the cut.
Summary summaryOf(const std::string& bytes, std::size_t piece = 0) {
  Summary out;
  LogSummary summary([&](const LoggedRun& run) { out.runs.push_back(run); },
                     [&](const DamagedLine& d) { out.damaged.emplace_back(d.line, d.reason); });
  if (piece == 0) {
    summary.feed(bytes);
  } else {
    for (std::size_t at = 0; at < bytes.size(); at += piece) summary.feed(bytes.substr(at, piece));
  }
  // Closes a run still open at the end of the log and fills the days' last runs from their slots,
  // so the counts and days are read after it.
  summary.finish();
  out.early = summary.earlyEnds();
  out.last = summary.lastPerDay();
  // The counters are kept apart from the sinks, so each log read here also checks that a counted
  // run or damaged line was told exactly once.
  EXPECT_EQ(summary.runs(), static_cast<long>(out.runs.size()));
  EXPECT_EQ(summary.damagedLines(), static_cast<long>(out.damaged.size()));
  return out;
}

// Four header lines, the body, and with `end` the ENDE line and the empty line that closes the
// block: one body line gives 7 lines with `end` and 5 without. Without `end` the last line is
// still whole, as if the run had been killed between two lines.
std::string block(const std::string& stamp, const std::string& day,
                  const std::vector<std::string>& body, bool end) {
  std::string bytes = stamp + " START 1.05\r\n" + stamp + " C:\r\n" + stamp + " C:\\BATCH\r\n" +
                      stamp + " " + day + "\r\n";
  // No blank is put between stamp and text: each body line brings its own, and the number of
  // blanks is part of the form that is read.
  for (const std::string& line : body) bytes += stamp + line + "\r\n";
  if (end) bytes += stamp + " ENDE\r\n\r\n";
  return bytes;
}

TEST(LogSummary, NormalAndEarlyEndsAndTheLastRunOfEachDay) {
  const std::string log =
      block("04-12-2004 08:15:02", "Mo 2004-04-12",
            {"   1 $c:\\batch\\backup.bat$", "   2 $\"C:\\P Q\\scan.exe\" /alle$", " C:",
             " \"C:\\P Q\"", " scan.exe", " \"C:\\P Q\\scan.exe\"", " /alle"},
            true) +
      block("04-13-2004 08:00:00", "Di 2004-04-13", {"   1 $x$u"}, false) +  // "a" or a crash
      block("04-17-2004 09:00:00", "Sa 2004-04-17", {"   0"}, true) +
      block("04-19-2004 07:00:00", "Mo 2004-04-19", {"   1 $a$", "   2 $b$"}, false);
  for (std::size_t piece : {std::size_t{0}, std::size_t{3}}) {
    const Summary s = summaryOf(log, piece);
    ASSERT_EQ(s.runs.size(), 4u);
    EXPECT_EQ(s.runs[0].begin, "04-12-2004 08:15:02");
    EXPECT_EQ(s.runs[0].day, "Mo");
    // The highest entry number seen, not a count of lines: the five plan lines after entry 2 add
    // nothing, and being complete they are no damage either.
    EXPECT_EQ(s.runs[0].entries, 2);
    EXPECT_TRUE(s.runs[0].ended);
    EXPECT_EQ(s.runs[0].line, 1);
    // This run has no ENDE; the START of the Saturday run closes it as an early end.
    EXPECT_EQ(s.runs[1].day, "Di");
    EXPECT_EQ(s.runs[1].entries, 1);
    EXPECT_FALSE(s.runs[1].ended);
    // The text "   0" has a form of its own. Were it taken for a plan line, the run would be
    // reported with 1 of 5 of them.
    EXPECT_EQ(s.runs[2].entries, 0);
    EXPECT_TRUE(s.runs[2].ended);
    EXPECT_FALSE(s.runs[3].ended);  // the log ends inside the block
    EXPECT_EQ(s.early, 2);
    EXPECT_TRUE(s.damaged.empty());
    ASSERT_TRUE(s.last[0].has_value());
    // The later Monday replaces the earlier one although it ended early; only lastEndedPerDay()
    // asks for an ENDE.
    EXPECT_EQ(s.last[0]->begin, "04-19-2004 07:00:00");
    EXPECT_FALSE(s.last[2].has_value());  // no Wednesday
  }
}

// Runs are read into slots that later runs reuse: a run whose day line is
// damaged or missing shows no day, whatever day the run before it in the
// same slot had.
TEST(LogSummary, ARunWithoutADayShowsNoneWhateverRanInItsSlotBefore) {
  std::string log;
  std::vector<std::string> days;
  // Seven days make 2 * 7 + 1 = 15 slots, and 45 runs are just enough to come round. A run without
  // a day leaves its slot free, so the Monday of round k lands in slot k; run 42 takes slot 14,
  // and runs 43 and 44 then go into slot 0, whose string still says "Mo" from run 0. With fewer
  // rounds no dayless run would meet an old day.
  for (int i = 0; i < 3 * 15; ++i) {
    // 10 + i % 20 stays between 10 and 29, so the day has two digits and the stamp keeps its
    // length. That the date does not suit the weekday is of no account to the summary.
    const std::string stamp = "04-" + std::to_string(10 + i % 20) + "-2004 08:15:02";
    switch (i % 3) {
      case 0:
        log += block(stamp, "Mo 2004-04-12", {"   1 $a$"}, true);
        days.emplace_back("Mo");
        break;
      case 1:
        // Two letters like a real code, but of no weekday: the day line is reported as damaged and
        // the run still counts as ended.
        log += block(stamp, "Xy 2004-04-12", {"   1 $a$"}, true);
        days.emplace_back("");
        break;
      default:  // killed before its day line
        // The next START comes while the header is still being read, so close() has to empty the
        // day without a day line ever having been looked at.
        log += stamp + " START 1.05\r\n" + stamp + " C:\r\n";
        days.emplace_back("");
    }
  }
  for (std::size_t piece : {std::size_t{0}, std::size_t{7}}) {
    const Summary s = summaryOf(log, piece);
    ASSERT_EQ(s.runs.size(), days.size());
    for (std::size_t i = 0; i < days.size(); ++i) EXPECT_EQ(s.runs[i].day, days[i]) << i;
    ASSERT_TRUE(s.last[0].has_value());
    EXPECT_EQ(s.last[0]->day, "Mo");
  }
}

TEST(LogSummary, DamagedAndForeignLinesAreNamedAndSkipped) {
  const std::string log = "Hallo, ich bin fremd\r\n" +
                          block("04-12-2004 08:15:02", "Mo 2004-04-12", {"   1 $a$"}, true) +
                          "04-12-2004 08:16:00 nach dem ENDE\r\n" +
                          block("04-13-2004 08:15:02", "kaputt", {" %1000 $a$"}, false) +
                          "04-13-20\r\n";
  const Summary s = summaryOf(log);
  ASSERT_EQ(s.runs.size(), 2u);
  // The number is taken from the line itself, so a single entry line can give 1000. It is read
  // although the day line was bad, since a header line counts as passed whatever it holds.
  EXPECT_EQ(s.runs[1].entries, 1000);
  EXPECT_EQ(s.runs[1].day, "");
  EXPECT_FALSE(s.runs[1].ended);
  ASSERT_EQ(s.damaged.size(), 4u);
  EXPECT_EQ(s.damaged[0].first, 1);
  EXPECT_EQ(s.damaged[1].first, 9);   // stamped, but after the ENDE
  EXPECT_EQ(s.damaged[2].first, 13);  // the day line
  EXPECT_EQ(s.damaged[3].first, 15);  // cut short
}

TEST(LogSummary, AnEmptyLogHasNoRuns) {
  const Summary s = summaryOf("");
  EXPECT_TRUE(s.runs.empty());
  EXPECT_TRUE(s.damaged.empty());
  EXPECT_EQ(s.early, 0);
}

}  // namespace
}  // namespace wochlauf::check

namespace wochlauf::check {
namespace {

TEST(LogSummary, KeepsOnlyTheLatestEarlyEndsButCountsThemAll) {
  std::string log;
  // 25 runs more than are kept, so the first 25 must have been dropped from the front.
  const long runs = static_cast<long>(LogSummary::kKeptEarly) + 25;
  for (long i = 0; i < runs; ++i)
    log += "04-12-2004 08:15:02 START 1.05\r\n04-12-2004 08:15:02 C:\r\n"
           "04-12-2004 08:15:02 C:\\B\r\n04-12-2004 08:15:02 Mo 2004-04-12\r\n";
  // Both sinks are empty functions: the summary skips them and still counts.
  LogSummary summary({}, {});
  summary.feed(log);
  summary.finish();
  EXPECT_EQ(summary.runs(), runs);
  EXPECT_EQ(summary.earlyEnds(), runs);
  ASSERT_EQ(summary.early().size(), LogSummary::kKeptEarly);
  EXPECT_EQ(summary.early().back().line, (runs - 1) * 4 + 1);
  EXPECT_EQ(summary.early().front().line, 25 * 4 + 1);
}

using wochlauf::testing::ScriptedHost;

// One text for each run, so that two lists compare in one step and a failure shows the whole run.
// `damaged` is left out; the caller checks the damaged lines by themselves.
std::string described(const LoggedRun& run) {
  return "line " + std::to_string(run.line) + ", " + run.begin + ", " + run.day + ", " +
         std::to_string(run.entries) + " entries, " + (run.ended ? "ENDE" : "early end");
}

// One whole run on its own day of April 2004, at 08:15:02.
struct WholeRun {
  const char* name;
  unsigned day;
  std::string schedule;
  const char* tail;
  // Called before the program starts, so keys and breaks are set ahead as offsets from the host's
  // clock at the start; empty when nothing is pressed.
  std::function<void(ScriptedHost&)> script;
  const char* code;
  long entries;
  bool ended;
};

// Every way a run can end.
std::vector<WholeRun> everyEnd() {
  // A thousand entries take the entry numbers to four digits.
  std::string thousand;
  for (int i = 1; i <= 1000; ++i) thousand += "Mo .5 c" + std::to_string(i) + "\r\n";
  // The runs go into one log in this order, which is not the order of their dates: Saturday the
  // 17th stands before Tuesday the 13th. The last run of a day is therefore the last in the file,
  // whatever its stamp says.
  return {
      // The second entry starts in directory mode: five plan lines.
      {"normal end", 12, wochlauf::testing::kWorkedExampleSchedule, "", {}, "Mo", 2, true},
      {"nothing selected", 17, wochlauf::testing::kWorkedExampleSchedule, "", {}, "Sa", 0, true},
      {"a in the countdown", 13, "Di 50 +C:\\A\\B.EXE -q\r\nDi 5 zwei\r\n", "",
       [](ScriptedHost& h) { h.keyAt(h.now + 3.5, "a"); }, "Di", 1, false},
      {"a at the prompt", 14, "Mi 5 eins\r\n", "/p",
       [](ScriptedHost& h) { h.keyAt(h.now + 1, "a"); }, "Mi", 0, false},
      {"stop at a wait over an hour", 15, "Do 1 eins\r\nDo 3601 zwei\r\nDo 1 drei\r\n", "",
       [](ScriptedHost& h) { h.keyAt(h.now + 60, "x"); }, "Do", 1, false},
      {"interruption", 16, "Fr 20 eins\r\nFr 5 zwei\r\n", "",
       [](ScriptedHost& h) {
         h.breakAt(h.now + 4.5);
         h.keyAt(h.now + 60, "x");
       },
       "Fr", 1, false},
      {"/p answered p, u, a", 18, "So 5 eins\r\nSo 5 +C:\\X\\Y.EXE /q\r\nSo 5 drei\r\n", "/p",
       [](ScriptedHost& h) {
         h.keyAt(h.now + 1, "p");
         h.keyAt(h.now + 10, "u");
         h.keyAt(h.now + 20, "a");
       },
       "So", 2, false},
      {"a thousand entries", 19, thousand, "", {}, "Mo", 1000, true},
  };
}

// The log that whole runs write, read back: the runs one after another in
// the same file, each as it was.
TEST(LogSummary, ReadsBackTheRunsThatWroteTheLog) {
  std::string log;
  std::vector<std::string> expected;
  for (const WholeRun& c : everyEnd()) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.listing = wochlauf::testing::germanListing("C:\\BATCH");
    host.setClock(2004, 4, c.day, 8, 15, 2);
    host.files["WOCHLAUF.PRG"] = c.schedule;
    // Each run gets a new host, and the log so far is handed on as its file; the first run finds
    // none and has to create it.
    if (!log.empty()) host.files["WOCHLAUF.LOG"] = log;
    host.tail = c.tail;
    if (c.script) c.script(host);
    // Counted before the run adds its own lines. It holds as long as the log so far ends in a line
    // end, which also means that an early end must not leave a torn line.
    const long startLine = static_cast<long>(std::count(log.begin(), log.end(), '\n')) + 1;
    ASSERT_EQ(runProgram(host), 0);
    ASSERT_GT(host.files["WOCHLAUF.LOG"].size(), log.size()) << "the run wrote no log";
    log = host.files["WOCHLAUF.LOG"];
    const std::string day = (c.day < 10 ? "0" : "") + std::to_string(c.day);
    // The fields follow the order of LoggedRun's declaration; `damaged` is not given and stays
    // false.
    expected.push_back(described(LoggedRun{startLine, "04-" + day + "-2004 08:15:02", c.code,
                                           c.entries, c.ended}));
  }
  // The directory-mode starts wrote their plan lines (which the summary passes over).
  EXPECT_NE(log.find(" scan.exe\r\n"), std::string::npos);
  // Makes sure that plan lines really are in the log; without them the empty list of damaged lines
  // below would say nothing about how they are read.
  EXPECT_NE(log.find(" B.EXE\r\n"), std::string::npos);

  const Summary s = summaryOf(log);
  std::vector<std::string> read;
  for (const LoggedRun& run : s.runs) read.push_back(described(run));
  EXPECT_EQ(read, expected);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(s.damaged.empty()) << s.damaged.front().first << ": " << s.damaged.front().second;
  // The five cases of everyEnd() whose `ended` is false.
  EXPECT_EQ(s.early, 5);
  ASSERT_TRUE(s.last[0].has_value());
  // Monday the 19th with its thousand entries, not Monday the 12th with two.
  EXPECT_EQ(s.last[0]->entries, 1000);
}

}  // namespace
}  // namespace wochlauf::check

namespace wochlauf::check {
namespace {

const std::string kMonday = "12-21-2026 08:00:00";
const std::string kTuesday = "12-22-2026 08:00:00";

std::string mondayRun(bool end) { return block(kMonday, "Mo 2026-12-21", {"   1 $a$"}, end); }
std::string tuesdayRun() { return block(kTuesday, "Di 2026-12-22", {"   1 $b$"}, true); }

// Every run is found, however the one before it was cut off.
// The lines of a block share its stamp, and a line that begins with the
// stamp of the line before is read without a new look at the stamp's shape:
// a stamp that differs from it in one byte, or the same stamp before a text
// of no kind, is still read as closely as any line.
TEST(LogSummary, ALineWithTheStampBeforeItIsReadAsCloselyAsAny) {
  const std::string stamp = kMonday;
  const std::string good = stamp + "   2 $b$";
  // Each place of the stamp is tried, because knownStamp() compares it in overlapping loads: with
  // a stamp of 19 bytes two loads of 16 begin at 0 and 3, and bytes 16 to 18 are seen by the
  // second alone.
  for (std::size_t at = 0; at < stamp.size(); ++at) {
    for (const char byte : {'0', '9', 'x', ' ', '-', ':', 'S', '\n'}) {
      std::string line = good;
      // The '\n' here has no '\r' before it and is expected to end no line: the damaged lines stay
      // 6 and 7.
      line[at] = byte;
      const bool digitPlace = stamp[at] >= '0' && stamp[at] <= '9';
      // Only the shape counts, not the value: '9' in the first place gives "92-21-2026", which
      // still passes as a stamp. A byte equal to the one it replaces leaves the line unchanged and
      // fits too.
      const bool fits = digitPlace ? byte >= '0' && byte <= '9' : byte == stamp[at];
      SCOPED_TRACE(line);
      // Twice: the second follows a line of the very same start.
      const Summary s = summaryOf(block(stamp, "Mo 2026-12-21", {"   1 $a$"}, false) + line +
                                  "\r\n" + line + "\r\n" + stamp + " ENDE\r\n\r\n");
      ASSERT_EQ(s.runs.size(), 1u);
      EXPECT_TRUE(s.runs[0].ended);
      // The same entry number twice still gives 2, since the highest number is kept. A line that
      // does not fit is skipped and leaves the 1 from the block.
      EXPECT_EQ(s.runs[0].entries, fits ? 2 : 1);
      using Damaged = std::vector<std::pair<long, std::string>>;
      const std::string reason = "keine Zeitangabe am Zeilenanfang";
      // A refused stamp is not remembered, so the second copy is refused again instead of matching
      // the first.
      EXPECT_EQ(s.damaged, fits ? Damaged() : Damaged({{6, reason}, {7, reason}}));
    }
  }

  const std::string incomplete = "unvollst\x84ndig: 1 von 5 Programmzeilen";
  const struct {
    std::string line;
    std::vector<std::pair<long, std::string>> damaged;
  } cases[] = {
      {stamp, {{6, incomplete}}},  // the stamp alone
      {stamp + " ", {{6, incomplete}}},
      {stamp.substr(0, 18), {{6, "keine Zeitangabe am Zeilenanfang"}}},
      {stamp + " STARTX 1.05", {{6, incomplete}}},
      {stamp + " ENDE ", {{6, incomplete}}},
      {stamp + "   7 $x", {{6, incomplete}}},
      {stamp + "  1a $x$", {{6, incomplete}}},
      {stamp + " %1000$a$", {{6, incomplete}}},
      {stamp + "   0 ", {{6, incomplete}}},
      {stamp + " Mo 2026-12-21", {{6, incomplete}}},
      {"", {{6, "leere Zeile mitten in einem Lauf"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Summary s = summaryOf(block(stamp, "Mo 2026-12-21", {"   1 $a$"}, false) + c.line +
                                "\r\n" + stamp + " ENDE\r\n\r\n");
    ASSERT_EQ(s.runs.size(), 1u);
    // Guards the near misses among the cases: "   7 $x" taken for an entry would give 7 here, and
    // " %1000$a$" would give 1000.
    EXPECT_EQ(s.runs[0].entries, 1);
    EXPECT_EQ(s.damaged, c.damaged);
  }
}

// Two runs may carry the same stamp, and a block's stamp may move on a
// second between its lines: each run is still its own, with all its entries.
TEST(LogSummary, RunsOfOneStampAndAStampThatMovesWithinABlock) {
  const std::string later = "12-21-2026 08:00:01";
  // The block is left open and goes on by hand with the later stamp, so its entries and its ENDE
  // no longer match the stamp remembered from the START.
  const std::string moved = block(kMonday, "Mo 2026-12-21", {}, false) + later + "   1 $a$\r\n" +
                            later + "   2 $b$\r\n" + later + " ENDE\r\n\r\n";
  const Summary s = summaryOf(mondayRun(true) + mondayRun(false) + moved + mondayRun(true));
  ASSERT_EQ(s.runs.size(), 4u);
  EXPECT_TRUE(s.damaged.empty());
  const struct {
    long line, entries;
    bool ended;
  } expected[] = {{1, 1, true}, {8, 1, false}, {13, 2, true}, {21, 1, true}};
  // The blocks are 7, 5, 8 and 7 lines long, which puts their STARTs at 1, 8, 13 and 21. The
  // second run has no ENDE and is closed by a START with the very same stamp.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.runs[i].line, expected[i].line);
    // Taken from the START line alone; the third run's later lines do not move it.
    EXPECT_EQ(s.runs[i].begin, kMonday);
    EXPECT_EQ(s.runs[i].day, "Mo");
    EXPECT_EQ(s.runs[i].entries, expected[i].entries);
    EXPECT_EQ(s.runs[i].ended, expected[i].ended);
  }
}

TEST(LogSummary, FindsEveryRunPastMarksAndTornLines) {
  const struct {
    const char* name;
    std::string log;
    std::vector<std::string> runs;  // "Mo ENDE", "Di early", ... with "damaged"
    // In the order told. An unfinished set of plan lines is reported at its last line, and before
    // the line that broke it off: 7, then 8 for the foreign line. After a complete set, one more
    // such line is itself the damage, as at 11.
    std::vector<long> damagedAt;
  } cases[] = {
      {"text after an old ^Z, then a run", "old\r\n\x1aTRAILER\r\n" + tuesdayRun(),
       {"Di ENDE"}, {1, 2}},
      {"a run behind a ^Z mark", mondayRun(true) + "\x1a" + tuesdayRun(),
       {"Mo ENDE", "Di ENDE"}, {}},
      {"an old log: the next START in the torn line",
       mondayRun(false) + kMonday + "   2 $ech" + tuesdayRun(),
       {"Mo early damaged", "Di ENDE"}, {6}},
      {"torn inside the stamp, then a START", mondayRun(false) + "12-21-20" + tuesdayRun(),
       {"Mo early damaged", "Di ENDE"}, {6}},
      {"a new log: the run began the line itself",
       mondayRun(false) + "12-21-20\r\n" + tuesdayRun(), {"Mo early damaged", "Di ENDE"}, {6}},
      {"the file ends in a torn line", mondayRun(false) + kMonday + " EN",
       {"Mo early damaged"}, {6}},
      {"a new log: an entry line torn after its stamp",
       mondayRun(false) + kMonday + "   2 $ech\r\n" + tuesdayRun(),
       {"Mo early damaged", "Di ENDE"}, {6}},
      {"a new log: the ENDE torn after the plan lines",
       block(kMonday, "Mo 2026-12-21", {"   1 $+C:\\X\\Y.EXE$", " C:", " \\X", " Y.EXE",
                                        " C:\\X\\Y.EXE", " "}, false) +
           kMonday + " EN\r\n" + tuesdayRun(),
       {"Mo early damaged", "Di ENDE"}, {11}},
      {"plan lines cut short",
       block(kMonday, "Mo 2026-12-21", {"   1 $+C:\\X\\Y.EXE$", " C:", " \\X"}, false) +
           tuesdayRun(),
       {"Mo early damaged", "Di ENDE"}, {7}},
      {"plan lines cut short by a foreign line, told in file order",
       block(kMonday, "Mo 2026-12-21", {"   1 $+C:\\X\\Y.EXE$", " C:", " \\X"}, false) +
           "fremd\r\n" + tuesdayRun(),
       {"Mo early damaged", "Di ENDE"}, {7, 8}},
      {"a START quoted inside a command is no run",
       block(kMonday, "Mo 2026-12-21", {"   1 $echo " + kTuesday + " START 1.05 x$"}, true),
       {"Mo ENDE"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In pieces of 5 bytes a START inside a torn line has to be found although it arrives spread
    // over several calls.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{5}}) {
      const Summary s = summaryOf(c.log, piece);
      std::vector<std::string> runs;
      // A torn line that holds the next START is charged to the run before it: the damage is noted
      // while that run is open, and only then is it closed.
      for (const LoggedRun& run : s.runs)
        runs.push_back(run.day + (run.ended ? " ENDE" : " early") +
                       (run.damaged ? " damaged" : ""));
      EXPECT_EQ(runs, c.runs);
      std::vector<long> at;
      for (const auto& damaged : s.damaged) at.push_back(damaged.first);
      EXPECT_EQ(at, c.damagedAt);
    }
  }
}

// The START in a torn line is known from the line's last blank on, however
// far from the end that blank stands.
TEST(LogSummary, FindsTheStartInATornLineWhateverTheLengthOfItsVersion) {
  // lastBlankIn() steps back eight bytes at a time, and the lengths 1, 4, 8, 9 and 20 go round its
  // edges: with 4 the blank lies in the first word looked at, with 8 that word holds just the
  // version and the blank is the next byte, with 20 two words are passed over first.
  for (const std::string version : {"1", "1.05", "1.05-rc1", "1.05-rc12", "2026.12.25-nightly.7"}) {
    SCOPED_TRACE(version);
    std::string tuesday = tuesdayRun();
    // 11 is the length of " START 1.05"; the other lines of the block stay as they are.
    tuesday.replace(tuesday.find(" START 1.05"), 11, " START " + version);
    const Summary s = summaryOf(mondayRun(false) + kMonday + "   2 $ech" + tuesday);
    ASSERT_EQ(s.runs.size(), 2u);
    EXPECT_EQ(s.runs[0].day, "Mo");
    EXPECT_TRUE(s.runs[0].damaged);
    // The same line number as the damage below: the Tuesday run begins in the torn line itself.
    EXPECT_EQ(s.runs[1].line, 6);
    EXPECT_EQ(s.runs[1].begin, kTuesday);
    EXPECT_TRUE(s.runs[1].ended);
    EXPECT_EQ(s.damaged, (std::vector<std::pair<long, std::string>>{
                             {6, "abgerissene Zeile, in ihr beginnt der n\x84" "chste Lauf"}}));
  }
}

TEST(LogSummary, AGiantLineIsQuotedByItsStartAndItsLength) {
  // Megabytes long, so that the summary gets a start and an end of the line instead of the whole
  // and must tell its kind from these two joined.
  const std::string command(5 << 20, 'x');
  const std::string foreign(3 << 20, 'y');
  std::vector<DamagedLine> damaged;
  std::vector<LoggedRun> runs;
  LogSummary summary([&](const LoggedRun& run) { runs.push_back(run); },
                     [&](const DamagedLine& line) { damaged.push_back(line); });
  summary.feed(block(kMonday, "Mo 2026-12-21", {"   7 $" + command + "$p"}, true) + foreign +
               "\r\n");
  summary.finish();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].entries, 7);  // its number at the start, its closing "$" at the end
  EXPECT_TRUE(runs[0].ended);
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0].line, 8);
  // The full length without the line end, although only 60 characters are quoted.
  EXPECT_EQ(damaged[0].length, foreign.size());
  EXPECT_EQ(damaged[0].start, std::string(DamagedLine::kQuoted, 'y') + "...");
}

TEST(LogSummary, TheLastRunToItsEndOfEachDayAndTheFirstRun) {
  const Summary s = summaryOf(mondayRun(true) + tuesdayRun() +
                              block("12-28-2026 08:00:00", "Mo 2026-12-28", {}, false));
  LogSummary summary({}, {});
  summary.feed(mondayRun(true) + tuesdayRun() +
               block("12-28-2026 08:00:00", "Mo 2026-12-28", {}, false));
  summary.finish();
  EXPECT_EQ(summary.firstBegin(), kMonday);
  ASSERT_TRUE(summary.lastPerDay()[0].has_value());
  // The two Mondays part here: the early end on the 28th is the day's last run, while the 21st
  // stays the last with an ENDE. Its slot must therefore outlive the 28th taking over as last run.
  EXPECT_EQ(summary.lastPerDay()[0]->begin, "12-28-2026 08:00:00");
  ASSERT_TRUE(summary.lastEndedPerDay()[0].has_value());
  EXPECT_EQ(summary.lastEndedPerDay()[0]->begin, kMonday);
  EXPECT_EQ(summary.lastEndedPerDay()[1]->begin, kTuesday);
  EXPECT_FALSE(summary.lastEndedPerDay()[2].has_value());
  EXPECT_EQ(s.runs.size(), 3u);
}

}  // namespace
}  // namespace wochlauf::check
