// Missed days: a weekday whose run starts entries but that has not had a run
// to its ENDE for more than a week of the log's span (the Monday backup of a
// machine that is not started on Mondays).
#pragma once

#include <array>
#include <optional>
#include <string>

#include "check/dates.h"
#include "check/log_summary.h"
#include "check/schedule_check.h"

namespace wochlauf::check {

// More days than this without a run to ENDE make a weekday missed.
inline constexpr int kMissedAfterDays = 7;

struct WeekdayWatch {
  bool scheduled = false;          // the weekday's run selects at least one entry
  std::optional<Date> lastEnded;   // the day of its last run that reached ENDE
  std::optional<long> idleDays;    // from that run, or the span's start, to today
  bool missed = false;
};

struct MissedDays {
  std::optional<Date> today;
  // --seit, else the day of the log's first run; none for a log without runs.
  std::optional<Date> spanStart;
  std::array<WeekdayWatch, kDays> days;
  long missedCount() const;
};

MissedDays missedDays(const ScheduleCheck& schedule, const LogSummary& log,
                      std::optional<Date> today, std::optional<Date> since);

// The warning for a missed weekday, as the text report and JSON give it.
std::string missedText(int day, const WeekdayWatch& watch);
inline constexpr FindingKind kMissedKind{"tag-versaeumt"};

}  // namespace wochlauf::check
