// The week at a glance: a row per entry line, a column per weekday.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <optional>

#include "check/dates.h"
#include "check/schedule_check.h"

namespace wochlauf::check {

class WeekTable {
 public:
  // From `today` on each row is followed by the next day its line starts.
  explicit WeekTable(std::ostream& out, std::optional<Date> today = std::nullopt);
  // Rows are written as the lines come, so the table needs no memory of its own.
  void line(long number, std::string_view text, bool entryLine, const Outcomes& outcomes);
  void finish(const ScheduleCheck& check);

 private:
  const std::string& waitText(float wait);
  const std::string& nextRunLine(Date next);

  std::ostream& out_;
  std::optional<Date> today_;
  bool headed_ = false;
  bool missingSeen_ = false;  // a "?" cell, which the legend then explains
  // A row is put together here and written in one piece: most rows repeat
  // the waits and next run days of the rows before, so their texts are kept.
  std::string row_;
  float lastWait_ = 0;
  std::string lastWaitText_ = "0";
  std::array<std::pair<Date, std::string>, kDays> nextRuns_{};  // by weekday
};

// The command part of a schedule line as the table shows it, cut to `width`.
std::string shownCommand(std::string_view line, std::size_t width);

}  // namespace wochlauf::check
