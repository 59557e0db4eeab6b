// The run log WOCHLAUF.LOG: one block of CR LF lines per run, in the form
// log/log_format.h sets out.
#pragma once

#include <string>

namespace wochlauf {

struct RunContext;
struct ScheduleEntry;
struct LaunchPlan;

// Writers of the run log's lines. They keep no state; each line goes to the
// file in one write, so it is there even if the run is killed right after.
namespace RunLog {
void writeHeader(RunContext& ctx);
void writeEntry(RunContext& ctx, const ScheduleEntry& entry, const std::string& answer);
// Nothing without ctx.logFile.
void writeLaunchPlan(RunContext& ctx, const LaunchPlan& plan);
void writeNoneSelected(RunContext& ctx);
void writeEnd(RunContext& ctx);
}  // namespace RunLog

}  // namespace wochlauf
