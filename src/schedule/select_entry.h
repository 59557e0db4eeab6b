// Selection of the schedule lines that apply today.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wochlauf {

struct RunContext;

struct ScheduleEntry {
  float waitSeconds = 0;      // above 0, at most 3600
  bool directoryMode = false;  // the command began with "+"
  std::string commandText;     // without "+" and surrounding blanks; may be empty
};

enum class SelectionResult { Skip, Select, StopRun };

struct Selection {
  SelectionResult result = SelectionResult::Skip;
  ScheduleEntry entry;  // meaningful for Select only
};

// Passes the line over, selects it (counted, announced, echoed) or, for a
// wait above an hour, ends the run after its three console lines.
Selection selectEntry(std::string_view lineText, RunContext& ctx);

}  // namespace wochlauf
