#include "log/run_log.h"

#include "launch/split_command.h"
#include "run/run_context.h"
#include "schedule/select_entry.h"

namespace wochlauf {
namespace {

// Each line is one write, so a run killed during a wait keeps every line
// written before it.
void logLine(RunContext& ctx, const std::string& text) {
  ctx.host.writeBytes(*ctx.logFile, text + "\r\n");
}

// Date and time are read anew for every line, the date first.
std::string stamp(RunContext& ctx) {
  std::string date = ctx.host.dateText();
  return date + " " + ctx.host.timeText();
}

void stampedLine(RunContext& ctx, const std::string& text) {
  logLine(ctx, stamp(ctx) + text);
}

}  // namespace

std::string formatCount(long count) {
  std::string digits = std::to_string(count);
  if (digits.size() > 3) return "%" + digits;
  return std::string(3 - digits.size(), ' ') + digits;
}

void RunLog::writeHeader(RunContext& ctx) {
  stampedLine(ctx, " START " + ctx.version);
  stampedLine(ctx, " " + ctx.startDrive);
  stampedLine(ctx, " " + ctx.startDirectory);
  stampedLine(ctx, " " + ctx.todayCode + " " + ctx.yearText + "-" +
                       ctx.monthText + "-" + ctx.dayText);
}

void RunLog::writeEntry(RunContext& ctx, const ScheduleEntry& entry,
                        const std::string& answer) {
  stampedLine(ctx, " " + formatCount(ctx.selectedCount) + " $" +
                       entry.commandText + "$" + answer);
}

void RunLog::writeLaunchPlan(RunContext& ctx, const LaunchPlan& plan) {
  stampedLine(ctx, " " + plan.programDrive);
  stampedLine(ctx, " " + plan.programDirectory);
  stampedLine(ctx, " " + plan.programName);
  stampedLine(ctx, " " + plan.programPart);
  stampedLine(ctx, " " + plan.parameters);
}

void RunLog::writeNoneSelected(RunContext& ctx) {
  stampedLine(ctx, " " + formatCount(0));
}

void RunLog::writeEnd(RunContext& ctx) {
  stampedLine(ctx, " ENDE");
  logLine(ctx, "");
}

}  // namespace wochlauf
