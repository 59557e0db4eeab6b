// The week at a glance: a row per entry line, a column per weekday.
#pragma once

#include <array>
#include <ostream>
#include <string>

#include <optional>

#include "check/dates.h"
#include "check/schedule_check.h"

namespace wochlauf::check {

class WeekTable {
 public:
  // From `today` on each row is followed by the next day its line starts.
  explicit WeekTable(std::ostream& out, std::optional<Date> today = std::nullopt);
  // Rows are written as the lines come, so the table needs no memory of its own.
  void line(long number, const std::string& text, bool entryLine, const Outcomes& outcomes);
  void finish(const ScheduleCheck& check);

 private:
  std::ostream& out_;
  std::optional<Date> today_;
  bool headed_ = false;
  bool missingSeen_ = false;  // a "?" cell, which the legend then explains
};

// The command part of a schedule line as the table shows it, cut to `width`.
std::string shownCommand(const std::string& line, std::size_t width);

}  // namespace wochlauf::check
