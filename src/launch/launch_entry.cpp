#include "launch/launch_entry.h"

#include <cstddef>
#include <string>

#include "launch/split_command.h"
#include "log/run_log.h"
#include "run/run_context.h"
#include "schedule/select_entry.h"

namespace wochlauf {
namespace {

// The interpreter takes command lines of at most 124 characters; these limits
// keep every line handed over within it, prefixes included.
constexpr std::size_t kBatchLimit = 117;
constexpr std::size_t kCommandLimit = 122;
constexpr std::size_t kPathLimit = 120;

bool hasBatchMarker(const std::string& text) {
  return text.find(".bat") != std::string::npos;
}

void refuse(RunContext& ctx, const std::string& what, const std::string& text,
            std::size_t limit, const std::string& verdict) {
  HostServices& host = ctx.host;
  host.writeLine(what + ctx.quoteChar + text + ctx.quoteChar + " ist zu lang.");
  host.writeLine("Die Gesamtlaenge darf nicht mehr als " + std::to_string(limit) +
                 " Zeichen betragen!");
  host.writeLine(verdict);
}

// Each command handed over is a step of its own: a pending interruption is
// honoured before it, never while it runs.
void handOver(RunContext& ctx, const std::string& commandLine) {
  honourBreak(ctx);
  ctx.host.runCommand(commandLine);
}

// Hands over a program call, with "call " in front for a batch file, or
// refuses it when it is too long. `what` names a plain command in the refusal.
void callOrRefuse(RunContext& ctx, const std::string& text, bool batch,
                  const std::string& what) {
  if (batch) {
    if (text.size() > kBatchLimit)
      refuse(ctx, "Der Batch ", text, kBatchLimit,
             "DER BATCH WURDE NICHT AUSGEFUEHRT!");
    else
      handOver(ctx, "call " + text);
  } else if (text.size() > kCommandLimit) {
    refuse(ctx, what, text, kCommandLimit, "DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!");
  } else {
    handOver(ctx, text);
  }
}

void launchInOwnDirectory(RunContext& ctx, const std::string& command) {
  const LaunchPlan plan = splitDirectoryModeCommand(command);
  RunLog::writeLaunchPlan(ctx, plan);

  // An empty command line would open an interactive interpreter in the
  // middle of an unattended run, so a plan without a drive changes none.
  if (!plan.programDrive.empty()) handOver(ctx, plan.programDrive);
  if (plan.programDirectory.size() > kPathLimit)
    refuse(ctx, "Der Pfad ", plan.programDirectory, kPathLimit,
           "DER PFAD WURDE NICHT AUSGEFUEHRT!");
  else
    handOver(ctx, "cd " + plan.programDirectory);

  // The blank stays also when there are no parameters.
  callOrRefuse(ctx, plan.programName + " " + plan.parameters,
               hasBatchMarker(command), "Das Programm mit Parametern ");
}

}  // namespace

void launchEntry(RunContext& ctx, const ScheduleEntry& entry) {
  if (entry.directoryMode)
    launchInOwnDirectory(ctx, entry.commandText);
  else
    callOrRefuse(ctx, entry.commandText, hasBatchMarker(entry.commandText),
                 "Das Kommando ");
}

}  // namespace wochlauf
