/*
 * Works out for each weekday how long its entries have gone without a run that reached ENDE, and
 * words the warning for it. The schedule tells which days have entries, the log when each day last
 * finished; both are read as they stand, so they must be completely fed before missedDays is
 * called.
 */
#include "check/missed_days.h"

namespace wochlauf::check {

long MissedDays::missedCount() const {
  long count = 0;
  for (const WeekdayWatch& day : days) count += day.missed ? 1 : 0;
  return count;
}

MissedDays missedDays(const ScheduleCheck& schedule, const LogSummary& log,
                      std::optional<Date> today, std::optional<Date> since) {
  MissedDays out;
  out.today = today;
  out.spanStart = since ? since : dateOfClockText(log.firstBegin());
  for (int i = 0; i < kDays; ++i) {
    WeekdayWatch& watch = out.days[static_cast<std::size_t>(i)];
    watch.scheduled = schedule.day(i).entries() > 0;
    if (const auto& run = log.lastEndedPerDay()[static_cast<std::size_t>(i)])
      watch.lastEnded = dateOfClockText(run->begin);
    // Without today or a span start, idleDays stays empty and missed stays false.
    if (!today || !out.spanStart) continue;
    // A run before the span does not count for it.
    const Date from =
        watch.lastEnded && *watch.lastEnded > *out.spanStart ? *watch.lastEnded : *out.spanStart;
    // With a last run on 2026-12-01, a span from 2026-12-20 and today 2026-12-25, this gives 5.
    watch.idleDays = (*today - from).count();
    watch.missed = watch.scheduled && *watch.idleDays > kMissedAfterDays;
  }
  return out;
}

std::string missedText(int day, const WeekdayWatch& watch) {
  std::string text = weekCodes()[static_cast<std::size_t>(day)] +
                     " hat Eintr\x84ge, aber seit " + std::to_string(watch.idleDays.value_or(0)) +
                     " Tagen keinen Lauf bis zum ENDE";
  text += watch.lastEnded ? " (zuletzt am " + isoText(*watch.lastEnded) + ")"
                          : " (keinen im betrachteten Zeitraum)";
  return text + "; an diesem Wochentag lief WOCHLAUF nicht oder wurde vorzeitig beendet.";
}

}  // namespace wochlauf::check
