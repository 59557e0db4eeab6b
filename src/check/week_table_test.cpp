/*
 * Feeds small schedules through a real check into a WeekTable and compares the printed text,
 * mostly to the exact column. One helper wires the two together and strips the marks, so that
 * string lengths equal columns on the screen. The cases cover the fates a cell can show, values
 * too wide for their cell, the texts kept from row to row, the empty schedule, and the cutting of
 * commands.
 */
#include "check/week_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "check/console_text.h"
#include "support/no_files.h"

namespace wochlauf::check {
namespace {

// The day runs of these tests look at no file.
testing::NoFiles noFiles;

// The table is finished after the check, as its totals need the completed days and the check may
// still hand over a last line without a line end.
std::string tableOf(const std::string& bytes, std::optional<Date> today = std::nullopt) {
  std::ostringstream out;
  WeekTable table(out, today);
  ScheduleCheck check("C:\\WORK", noFiles, {},
                      [&](long n, const std::string& text, bool entry, const Outcomes& o) {
                        table.line(n, text, entry, o);
                      });
  check.feed(bytes);
  check.finish();
  table.finish(check);
  return withoutMarks(out.str());
}

TEST(WeekTable, WaitsStopsUnreachedLinesAndRefusalsAtAGlance) {
  const std::string table = tableOf(
      "; Kommentar\r\n"
      "MoDiMiDoFrSaSo 2 echo Guten Tag, der Wochenplan laeuft heute\r\n"
      "Mo,Fr 2.5 +C:\\bin\\pwd\r\n"
      "Mi 3601 echo stopp\r\n"
      "MiSa 1 " + std::string(123, 'x') + "\r\n"
      "So 0 aus\r\n");
  EXPECT_EQ(table,
            "Zeile Kommando                           Mo    Di    Mi    Do    Fr    Sa    So\n"
            "    2 echo Guten Tag, der Wochenpl...     2     2     2     2     2     2     2\n"
            "    3 +C:\\bin\\pwd                       2.5     .     .     .   2.5     .     .\n"
            "    4 echo stopp                          .     . STOPP     .     .     .     .\n"
            "    5 xxxxxxxxxxxxxxxxxxxxxxxxxxxx...     .     .   nie     .     .    1!     .\n"
            "    6 aus                                 .     .   nie     .     .     .     .\n"
            "-------------------------------------------------------------------------------\n"
            "      Starts                              2     1     1     1     2     1     1\n"
            "      Wartezeit in s (mindestens)       4.5     2     2     2   4.5     3     2\n"
            "      R\x81" "ckkehr ins Startverzeichnis      ja    ja     -    ja    ja    ja    ja\n"
            "Zahl: Wartezeit nach dem Start  .: kein Start  !: verweigert (zu lang)\n"
            "STOPP: Wartezeit \x81" "ber 1 Stunde, der Lauf endet  nie: wird nie erreicht\n");
  // The umlauts are single bytes here, so a line's size is its width.
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// A cell is a blank and five characters; a longer value still keeps its
// blank, so that it does not run into the day before it.
TEST(WeekTable, ALongCellKeepsTheBlankBeforeIt) {
  // "999.5" just fills its cell; the longer two push the days after them right by one and two
  // places. All stay under the 3601 s that stops a run in the test above.
  const struct {
    const char* wait;
    const char* cell;
  } cases[] = {{"999.5", " 999.5"}, {"1234.5", " 1234.5"}, {"3599.25", " 3599.25"}};
  for (const auto& c : cases) {
    // The lead is 7 + 30 = 37 columns, then Monday's dot, the cell and five more days. Searching
    // with both line ends pins the whole row, so a shift anywhere fails.
    std::string row = "    1 a" + std::string(30, ' ') + "     ." + c.cell;
    for (int day = 0; day < 5; ++day) row += "     .";
    const std::string table = tableOf(std::string("Di ") + c.wait + " a\r\n");
    EXPECT_NE(table.find("\n" + row + "\n"), std::string::npos) << table;
  }
}

// Rows repeat and change their waits and next days in turn: each row shows
// its own, not the one before it.
TEST(WeekTable, EachRowShowsItsOwnWaitAndNextRun) {
  // The waits go 5, 5, 2.5, 5 and the days Mo, Mo, Di, Mo: a repeat, a change and a return to an
  // earlier value, which would each show a stale text. Friday's lines give the starting date
  // itself, as today counts as a next run.
  const std::string table = tableOf(
      "Mo 5 a\r\n"
      "Mo 5 b\r\n"
      "Di 2.5 c\r\n"
      "Mo 5 d\r\n"
      "Fr 0.125 e\r\n"
      "Fr 0.125 f\r\n",
      dateOfIsoText("2026-12-25"));  // a Friday
  const std::string head = table.substr(table.find('\n') + 1);
  // Only the rows are compared, from after the head up to the rule; the single dashes in the dates
  // do not end the search early.
  EXPECT_EQ(head.substr(0, head.find("----")),
            "    1 a                                   5     .     .     .     .     .     .\n"
            "      n\x84" "chster Lauf: Mo 2026-12-28\n"
            "    2 b                                   5     .     .     .     .     .     .\n"
            "      n\x84" "chster Lauf: Mo 2026-12-28\n"
            "    3 c                                   .   2.5     .     .     .     .     .\n"
            "      n\x84" "chster Lauf: Di 2026-12-29\n"
            "    4 d                                   5     .     .     .     .     .     .\n"
            "      n\x84" "chster Lauf: Mo 2026-12-28\n"
            "    5 e                                   .     .     .     . 0.125     .     .\n"
            "      n\x84" "chster Lauf: Fr 2026-12-25\n"
            "    6 f                                   .     .     .     . 0.125     .     .\n"
            "      n\x84" "chster Lauf: Fr 2026-12-25\n");
}

TEST(WeekTable, AnEmptyScheduleStillHasItsHeadAndTotals) {
  const std::string table = tableOf("");
  // Searching backwards from position 0 can match only there, so this asks whether the table
  // begins with the head.
  EXPECT_EQ(table.rfind("Zeile Kommando", 0), 0u) << table;
  EXPECT_NE(table.find("Starts                              0     0     0"), std::string::npos)
      << table;
}

// A day without a blank after it has no command to split off and is shown itself. At width 10 the
// three dots count towards the width, leaving seven letters.
TEST(WeekTable, ShownCommandSkipsTheFieldsAndShowsControlCharacters) {
  EXPECT_EQ(shownCommand("  Mo   10   echo a  ", 31), "echo a");
  EXPECT_EQ(shownCommand("Mo 1 echo\tb", 31), "echo<TAB>b");
  EXPECT_EQ(shownCommand("Mo", 31), "Mo");
  EXPECT_EQ(shownCommand("Mo 1 " + std::string(40, 'y'), 10), "yyyyyyy...");
}

}  // namespace
}  // namespace wochlauf::check
