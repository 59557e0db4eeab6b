#include "run/run_driver.h"

#include <algorithm>

#include "build_info.h"
#include "calendar/weekday.h"
#include "host/file_failure.h"
#include "host/file_trust.h"
#include "launch/confirmation.h"
#include "launch/countdown.h"
#include "launch/launch_entry.h"
#include "log/run_log.h"
#include "run/start_directory.h"
#include "run/usage.h"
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
  noteEchoNotUtf8(ctx, entry.commandText);
  honourBreak(ctx);
  const std::string answer = askConfirmation(ctx);
  honourBreak(ctx);
  RunLog::writeEntry(ctx, entry, answer);
  if (answer != "u") {
    honourBreak(ctx);
    launchEntry(ctx, entry);
    honourBreak(ctx);
    runCountdown(ctx, entry);
  }
  ctx.finishedCount = ctx.selectedCount;
}

// A schedule that others can change runs their commands as this user. It is
// refused before the run touches any file, not even the probe's scratch one.
void refuseForeignSchedule(RunContext& ctx) {
  const FileTrust trust = ctx.host.trustworthy(ctx.scheduleFileName);
  if (trust.trusted()) return;
  ctx.host.writeError(untrustedText(ctx.scheduleFileName, trust) + "; es wurde nichts gestartet.");
  ctx.host.writeError("Abhilfe: " + trustRemedy(ctx.scheduleFileName, trust));
  throw RunEnded{1};
}

// The existence test. Only a missing file or an empty regular one ends the
// run quietly; nothing is created for it, and only an empty file is removed.
// A directory or a FIFO under the name is refused before the run log is
// touched: opening a FIFO would wait for a writer that never comes.
FileStatus scheduleStatus(RunContext& ctx) {
  const FileStatus status = ctx.host.fileStatus(ctx.scheduleFileName);
  if (status.kind == FileKind::Directory) {
    throw HostFailure(
        fileFailureText(ctx.scheduleFileName, FileAction::Read, FileReason::IsDirectory));
  }
  if (status.kind == FileKind::Other) {
    throw HostFailure(
        fileFailureText(ctx.scheduleFileName, FileAction::Read, FileReason::NotRegularFile));
  }
  return status;
}

void removeEmptySchedule(RunContext& ctx) {
  try {
    ctx.host.deleteFile(ctx.scheduleFileName);
  } catch (const HostFailure& failure) {
    throw HostFailure(std::string(failure.what()) + "; sie ist leer");
  }
}

// The bytes asked for per read of the schedule. A schedule of a few lines
// gets a buffer of about its own size from the heap; the long schedule's
// block would be mapped and unmapped for it. A schedule that grows after its
// size was seen is simply read in more blocks.
std::size_t scheduleBlock(std::uint64_t length) {
  constexpr std::uint64_t kSmallest = 4096;
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(length, kSmallest, LineSplitter::kDefaultBlock));
}

std::string outcomeOf(const RunContext& ctx) {
  if (ctx.finishedCount == 0) return "es wurde nichts gestartet";
  return "der Lauf wurde nach Eintrag " + std::to_string(ctx.finishedCount) + " beendet";
}

void runScheduleLines(RunContext& ctx) {
  CrLfLineReader& schedule = *ctx.scheduleFile;
  // Reading one huge line, or a file of NULs, can take long: an interruption
  // is honoured between the reads that fill it, too.
  schedule.checkBetweenReads([&ctx] { honourBreak(ctx); });
  // The existence test has shown the file is not empty, so the first line is
  // read without asking for the end first. The line is a view into the
  // reader's buffer: selection copies what it keeps before the next read.
  do {
    honourBreak(ctx);
    // Nearly every line of a long schedule is for another day. Whole runs of
    // lines that hold neither today's code where a day can stand nor an LF
    // are stepped over at once: nothing happens for them that an
    // interruption could come between, so the check above, once per run of
    // them, is enough.
    if (!schedule.passOverQuietLines(ctx.todayCode).empty()) continue;
    const std::string_view line = schedule.nextLine();
    noteLineFeedLineEnds(ctx, line);
    if (passedOverByDay(line, ctx.todayCode)) continue;
    honourBreak(ctx);
    const Selection selection = selectEntry(line, ctx);
    if (selection.result == SelectionResult::StopRun) stopReport(ctx);
    if (selection.result == SelectionResult::Select) runEntry(ctx, selection.entry);
    honourBreak(ctx);
  } while (!schedule.scheduleAtEnd());
}

// Asking for help or the version must not start today's programs, nor even
// leave a scratch listing behind: answered before the run's first step.
bool answeredRequest(RunContext& ctx) {
  HostServices& host = ctx.host;
  switch (commandLineRequest(host.commandTail())) {
    case CommandLineRequest::Help:
      writeUsage(host);
      return true;
    case CommandLineRequest::Version:
      writeVersion(host, ctx.version);
      return true;
    case CommandLineRequest::Run:
    case CommandLineRequest::Confirm:
    case CommandLineRequest::Unknown:
      break;
  }
  return false;
}

// The end test of the last line is a step of its own; the message and the
// count line that follow it are one step and are never torn apart.
void endRun(RunContext& ctx) {
  honourBreak(ctx);
  if (ctx.selectedCount == 0) {
    ctx.host.writeLine("Es wurde kein Programm gestartet.");
    RunLog::writeNoneSelected(ctx);
  } else {
    restoreStartDirectory(ctx);
  }
  honourBreak(ctx);
  RunLog::writeEnd(ctx);
  ctx.host.closeAllFiles();
}

int performRun(RunContext& ctx) {
  HostServices& host = ctx.host;
  if (answeredRequest(ctx)) return 0;
  honourBreak(ctx);
  writeBanner(ctx);
  honourBreak(ctx);
  refuseForeignSchedule(ctx);
  probeStartDirectory(ctx);
  honourBreak(ctx);

  const FileStatus schedule = scheduleStatus(ctx);
  if (schedule.kind == FileKind::Missing || schedule.length == 0) {
    // An empty file is treated as none and removed; one that cannot be
    // removed is still there, so its report must not say it is missing.
    if (schedule.kind == FileKind::Regular) removeEmptySchedule(ctx);
    host.writeLine("");
    host.writeLine("Datei " + ctx.scheduleFileName + " existiert nicht.");
    host.writeLine("Datei bitte einrichten, siehe Webseite.");
    return 0;
  }
  honourBreak(ctx);
  readCommandLineSwitch(ctx);
  honourBreak(ctx);
  computeToday(ctx);
  honourBreak(ctx);

  ctx.scheduleFile.emplace(host, host.openForReading(ctx.scheduleFileName),
                           scheduleBlock(schedule.length));
  // A request that came while the schedule was opened leaves the run log as
  // it was, not even created.
  honourBreak(ctx);
  ctx.logFile = host.openForAppending(ctx.logFileName);
  honourBreak(ctx);
  RunLog::writeHeader(ctx);
  ctx.selectedCount = 0;

  runScheduleLines(ctx);
  endRun(ctx);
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
    // Never report a failure as success: say what failed, why, and how far
    // the run got.
    host.writeError(std::string(failure.what()) + "; " + outcomeOf(ctx) + ".");
    host.closeAllFiles();
    return 1;
  }
}

}  // namespace wochlauf
