/*
 * Checks the missed-day rule against small logs built in memory, one table row per situation, and
 * then the wording of the warning. Each row feeds the same schedule and its own log into fresh
 * objects, calls missedDays with fixed dates and compares span, marks, count and idle days, so the
 * real clock plays no part.
 */
#include "check/missed_days.h"

#include <gtest/gtest.h>

#include "support/no_files.h"

#include <string>
#include <vector>

namespace wochlauf::check {
namespace {

// A run of the log on the given day "yyyy-mm-dd", to its ENDE or not.
std::string run(const std::string& iso, const char* code, bool end) {
  // Rearranges the date into the log's month-day-year order: "2026-12-14" becomes "12-14-2026
  // 08:00:00".
  const std::string stamp = iso.substr(5, 2) + "-" + iso.substr(8, 2) + "-" + iso.substr(0, 4) +
                            " 08:00:00";
  std::string bytes = stamp + " START 1.05\r\n" + stamp + " C:\r\n" + stamp + " C:\\B\r\n" +
                      stamp + " " + code + " " + iso + "\r\n";
  // Leaving out ENDE makes a run that began but never finished, which must not renew the day's
  // last run.
  if (end) bytes += stamp + " ENDE\r\n\r\n";
  return bytes;
}

struct Case {
  const char* name;
  std::string log;
  const char* since;  // "" for none
  const char* today;
  const char* spanStart;  // "" for none
  // Mo first: "-" not scheduled, "." watched, "!" missed
  const char* marks;
  std::vector<long> idle;  // for Mo, Di; -1 for none
};

TEST(MissedDays, AWeekdayWithEntriesAndNoRunToItsEndForMoreThanAWeek) {
  // Monday and Tuesday have entries, the other days none.
  const std::string schedule = "MoDi 1 sicherung\r\n";
  // Idle days are today minus the later of last finished run and span start. In the first row Mo
  // counts from the 14th to the 21st, 7 days and not missed; in the second it reaches 8 and is. A
  // day without a finished run counts from the span start, as Mo does in the fourth row: 14th to
  // 23rd, 9 days.
  const Case cases[] = {
      {"seven days are not yet more than a week",
       run("2026-12-14", "Mo", true) + run("2026-12-15", "Di", true), "", "2026-12-21",
       "2026-12-14", "..-----", {7, 6}},
      {"eight days are", run("2026-12-14", "Mo", true) + run("2026-12-22", "Di", true), "",
       "2026-12-22", "2026-12-14", "!.-----", {8, 0}},
      {"a run without its ENDE does not count",
       run("2026-12-14", "Mo", true) + run("2026-12-21", "Mo", false) +
           run("2026-12-22", "Di", true),
       "", "2026-12-23", "2026-12-14", "!.-----", {9, 1}},
      {"a day never run in a span of over a week", run("2026-12-14", "Di", true) +
       run("2026-12-22", "Di", true), "", "2026-12-23", "2026-12-14", "!.-----", {9, 1}},
      {"a short span misses nothing", run("2026-12-22", "Di", true), "", "2026-12-25",
       "2026-12-22", "..-----", {3, 3}},
      {"--seit chooses a later span", run("2026-12-01", "Mo", true) +
       run("2026-12-22", "Di", true), "2026-12-20", "2026-12-25", "2026-12-20", "..-----",
       {5, 3}},
      {"--seit chooses an earlier span", run("2026-12-22", "Di", true), "2026-12-01",
       "2026-12-25", "2026-12-01", "!.-----", {24, 3}},
      {"an empty log has no span", "", "", "2026-12-25", "", "..-----", {-1, -1}},
      {"an empty log with --seit", "", "2026-12-01", "2026-12-25", "2026-12-01", "!!-----",
       {24, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::NoFiles noFiles;
    ScheduleCheck check("C:\\B", noFiles, {});
    check.feed(schedule);
    // Schedule and log are both finished before missedDays reads them.
    check.finish();
    LogSummary log({}, {});
    log.feed(c.log);
    log.finish();
    // An empty string starts with its terminating null, so a row with "" passes no date and the
    // span comes from the log.
    const auto since = *c.since ? dateOfIsoText(c.since) : std::nullopt;
    const MissedDays missed = missedDays(check, log, dateOfIsoText(c.today), since);
    EXPECT_EQ(missed.spanStart ? isoText(*missed.spanStart) : "", c.spanStart);
    std::string marks;
    long count = 0;
    for (const WeekdayWatch& day : missed.days) {
      // A day without entries shows "-" whatever else holds, so the mark for a missed day appears
      // only on scheduled days.
      marks += !day.scheduled ? '-' : day.missed ? '!' : '.';
      count += day.missed ? 1 : 0;
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(missed.missedCount(), count);
    // Only Mo and Di have entries, so the idle days of the other weekdays are not compared; -1
    // stands for a missing value.
    EXPECT_EQ(missed.days[0].idleDays.value_or(-1), c.idle[0]);
    EXPECT_EQ(missed.days[1].idleDays.value_or(-1), c.idle[1]);
  }
}

TEST(MissedDays, TheWarningNamesTheDayTheIdleDaysAndTheLastRun) {
  // The 11 days are set by hand, since missedText prints the stored number and does not work it
  // out from the dates.
  WeekdayWatch watch{true, dateOfIsoText("2026-12-14"), 11, true};
  EXPECT_EQ(missedText(0, watch),
            "Mo hat Eintr\x84ge, aber seit 11 Tagen keinen Lauf bis zum ENDE (zuletzt am "
            "2026-12-14); an diesem Wochentag lief WOCHLAUF nicht oder wurde vorzeitig beendet.");
  // Without a last run the text must switch to its other ending; day 6 also checks that the index
  // reaches So, the end of the week.
  watch.lastEnded.reset();
  EXPECT_NE(missedText(6, watch).find("So hat Eintr\x84ge, aber seit 11 Tagen keinen Lauf bis zum "
                                      "ENDE (keinen im betrachteten Zeitraum)"),
            std::string::npos);
}

}  // namespace
}  // namespace wochlauf::check
