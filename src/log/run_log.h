// The run log WOCHLAUF.LOG: one block of CR LF lines per run.
#pragma once

#include <string>

namespace wochlauf {

struct RunContext;
struct ScheduleEntry;
struct LaunchPlan;

// "  1", " 42", "999", "%1000".
std::string formatCount(long count);

// Writers of the run log's lines. They keep no state; each line goes to the
// file in one write, so it is there even if the run is killed right after.
struct RunLog {
  static void writeHeader(RunContext& ctx);
  static void writeEntry(RunContext& ctx, const ScheduleEntry& entry,
                         const std::string& answer);
  static void writeLaunchPlan(RunContext& ctx, const LaunchPlan& plan);
  static void writeNoneSelected(RunContext& ctx);
  static void writeEnd(RunContext& ctx);
};

}  // namespace wochlauf
