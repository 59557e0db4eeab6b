#include "log/run_log.h"

#include <array>
#include <string_view>

#include "log/launch_plan.h"
#include "log/log_format.h"
#include "run/run_context.h"
#include "schedule/select_entry.h"

namespace wochlauf::RunLog {
namespace {

// Each line is one write, so a run killed during a wait keeps every line
// written before it. Put together in room taken at once: an entry's line
// may be giant.
void logLine(RunContext& ctx, std::string_view stamp, std::string_view text) {
  std::string line;
  line.reserve(stamp.size() + text.size() + log_format::kLineEnd.size());
  line += stamp;
  line += text;
  line += log_format::kLineEnd;
  ctx.host.writeBytes(*ctx.logFile, line);
}

// Date and time are read anew for every line, the date first.
void stampedLine(RunContext& ctx, std::string_view text) {
  const std::string date = ctx.host.dateText();
  logLine(ctx, log_format::stamp(date, ctx.host.timeText()), text);
}

}  // namespace

void writeHeader(RunContext& ctx) {
  stampedLine(ctx, log_format::startText(ctx.version));
  stampedLine(ctx, log_format::fieldText(ctx.startDrive));
  stampedLine(ctx, log_format::fieldText(ctx.startDirectory));
  stampedLine(ctx, log_format::dayText(ctx.todayCode, ctx.yearText, ctx.monthText, ctx.dayText));
}

void writeEntry(RunContext& ctx, const ScheduleEntry& entry, const std::string& answer) {
  stampedLine(ctx, log_format::entryText(ctx.selectedCount, entry.commandText, answer));
}

void writeLaunchPlan(RunContext& ctx, const LaunchPlan& plan) {
  // A run opens its log before it launches anything; a context without one
  // keeps no lines (the checker's day runs), so none are put together.
  if (!ctx.logFile) return;
  const std::array fields{&plan.programDrive, &plan.programDirectory, &plan.programName,
                          &plan.programPart, &plan.parameters};
  static_assert(std::tuple_size_v<decltype(fields)> == log_format::kPlanLines);
  for (const std::string* field : fields) stampedLine(ctx, log_format::fieldText(*field));
}

void writeNoneSelected(RunContext& ctx) { stampedLine(ctx, log_format::noneSelectedText()); }

void writeEnd(RunContext& ctx) {
  stampedLine(ctx, log_format::endText());
  logLine(ctx, {}, log_format::kBlockEnd);
}

}  // namespace wochlauf::RunLog
