#include "run/run_driver.h"

#include "build_info.h"
#include "calendar/weekday.h"
#include "launch/confirmation.h"
#include "launch/countdown.h"
#include "launch/launch_entry.h"
#include "log/run_log.h"
#include "run/start_directory.h"
#include "schedule/select_entry.h"

namespace wochlauf {
namespace {

// Any four hex digits, a colon and four more will do: the report imitates the
// runtime error of the tool's first home, and no program address means
// anything here.
constexpr const char* kStopLocation = "0000:0E10";

void writeBanner(RunContext& ctx) {
  HostServices& host = ctx.host;
  host.writeLine("WOCHLAUF - Programme nach Wochentag starten.");
  host.writeLine(std::string(build_info::kMakerNotice) + "Version " +
                 ctx.version + " vom 13. April 2004.");
  host.writeLine(std::string("Siehe auch ") + build_info::kWebAddress);
}

[[noreturn]] void stopReport(RunContext& ctx) {
  HostServices& host = ctx.host;
  host.writeLine("");
  host.writeLine("");
  host.writeLine(std::string("STOP in Zeile Keine Zeilennummer in Modul WOCHLAUF") +
                 " an Adresse " + kStopLocation);
  host.closeAllFiles();
  keyPrompt(ctx);
  throw RunEnded{0};
}

// Handles one selected entry: confirmation, entry line, launch and wait.
void runEntry(RunContext& ctx, const ScheduleEntry& entry) {
  honourBreak(ctx);
  const std::string answer = askConfirmation(ctx);
  honourBreak(ctx);
  RunLog::writeEntry(ctx, entry, answer);
  if (answer == "u") return;
  honourBreak(ctx);
  launchEntry(ctx, entry);
  honourBreak(ctx);
  runCountdown(ctx, entry);
}

void runScheduleLines(RunContext& ctx) {
  ScheduleFile& schedule = *ctx.scheduleFile;
  // The existence test has shown the file is not empty, so the first line is
  // read without asking for the end first.
  do {
    honourBreak(ctx);
    const std::string line = schedule.readScheduleLine();
    noteLineFeedLineEnds(ctx, line);
    honourBreak(ctx);
    const Selection selection = selectEntry(line, ctx);
    if (selection.result == SelectionResult::StopRun) stopReport(ctx);
    if (selection.result == SelectionResult::Select) runEntry(ctx, selection.entry);
    honourBreak(ctx);
  } while (!schedule.scheduleAtEnd());
}

int performRun(RunContext& ctx) {
  HostServices& host = ctx.host;
  honourBreak(ctx);
  writeBanner(ctx);
  honourBreak(ctx);
  probeStartDirectory(ctx);
  honourBreak(ctx);

  if (host.lengthCreatingWhenAbsent(ctx.scheduleFileName) == 0) {
    host.writeLine("");
    host.writeLine("Datei " + ctx.scheduleFileName + " existiert nicht.");
    host.writeLine("Datei bitte einrichten, siehe Webseite.");
    host.deleteFile(ctx.scheduleFileName);
    return 0;
  }
  honourBreak(ctx);
  readCommandLineSwitch(ctx);
  honourBreak(ctx);
  computeToday(ctx);
  honourBreak(ctx);

  ctx.scheduleFile.emplace(host, host.openForReading(ctx.scheduleFileName));
  // A request that came while the schedule was opened leaves the run log as
  // it was, not even created.
  honourBreak(ctx);
  ctx.logFile = host.openForAppending(ctx.logFileName);
  honourBreak(ctx);
  RunLog::writeHeader(ctx);
  ctx.selectedCount = 0;

  runScheduleLines(ctx);

  // The end test of the last line is a step of its own; the message and the
  // count line that follow it are one step and are never torn apart.
  honourBreak(ctx);
  if (ctx.selectedCount == 0) {
    host.writeLine("Es wurde kein Programm gestartet.");
    RunLog::writeNoneSelected(ctx);
  } else {
    restoreStartDirectory(ctx);
  }
  honourBreak(ctx);
  RunLog::writeEnd(ctx);
  host.closeAllFiles();
  return 0;
}

}  // namespace

int runProgram(HostServices& host) {
  RunContext ctx(host);
  try {
    return performRun(ctx);
  } catch (const RunEnded& end) {
    return end.status;
  } catch (const HostFailure& failure) {
    // Never report a failure as success: say what failed and why.
    host.writeError(failure.what());
    host.closeAllFiles();
    return 1;
  }
}

}  // namespace wochlauf
