// The preview of one day's run, in run order, as text.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include <optional>

#include "check/dates.h"
#include "check/schedule_check.h"

namespace wochlauf::check {

class DayPreview {
 public:
  // `title` names the day ("Mo" or "Di, 2026-12-22"); from `today` on each
  // step is given the next day it starts.
  DayPreview(std::ostream& out, int dayIndex, const std::string& title,
             std::optional<Date> today = std::nullopt);
  void line(long number, std::string_view text, const Outcomes& outcomes);
  void finish(const ScheduleCheck& check);

 private:
  std::ostream& out_;
  int day_;
  std::string title_;
  std::optional<Date> today_;
  bool headed_ = false;
  void head();
};

}  // namespace wochlauf::check
