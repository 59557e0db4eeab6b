#include "launch/launch_entry.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "host/ascii.h"
#include "host/code_page.h"
#include "launch/batch_marker.h"
#include "launch/split_command.h"
#include "log/run_log.h"
#include "run/run_context.h"
#include "schedule/select_entry.h"

namespace wochlauf {
namespace {

struct RefusalWording {
  const char* name;
  const char* verdict;
};

// By Refusal::What.
constexpr RefusalWording kRefusalWording[] = {
    {"Der Batch ", "DER BATCH WURDE NICHT AUSGEFUEHRT!"},
    {"Das Kommando ", "DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!"},
    {"Das Programm mit Parametern ", "DAS PROGRAMM WURDE NICHT AUSGEFUEHRT!"},
    {"Der Pfad ", "DER PFAD WURDE NICHT AUSGEFUEHRT!"},
};

// The line that names the refused text. Its room is taken at once: grown
// piece by piece, a giant text would be copied twice on the way.
std::string namingLine(const RunContext& ctx, Refusal::What what, std::string_view text) {
  const char* const name = kRefusalWording[static_cast<std::size_t>(what)].name;
  constexpr std::string_view tail = " ist zu lang.";
  std::string line;
  line.reserve(std::strlen(name) + text.size() + 2 + tail.size());
  line += name;
  line += ctx.quoteChar;
  line += text;
  line += ctx.quoteChar;
  line += tail;
  return line;
}

std::array<std::string, 3> refusalLinesOf(const RunContext& ctx, Refusal::What what,
                                          std::string_view text, std::size_t limit) {
  return {namingLine(ctx, what, text),
          "Die Gesamtlaenge darf nicht mehr als " + std::to_string(limit) +
              " Zeichen betragen!",
          kRefusalWording[static_cast<std::size_t>(what)].verdict};
}

void refuse(RunContext& ctx, Refusal::What what, const std::string& text, std::size_t limit) {
  LaunchObserver* const observer = ctx.launchObserver;
  if (observer != nullptr && observer->refusedInPlace(what, text, limit)) return;
  for (const std::string& line : refusalLinesOf(ctx, what, text, limit)) ctx.host.writeLine(line);
  if (observer != nullptr) observer->refused(Refusal{what, text, limit});
}

// Each command handed over is a step of its own: a pending interruption is
// honoured before it, never while it runs.
CommandOutcome handOver(RunContext& ctx, const std::string& commandLine) {
  if (ctx.interruptible) honourBreak(ctx);
  const CommandOutcome outcome = ctx.host.runCommand(commandLine);
  if (ctx.launchObserver != nullptr) ctx.launchObserver->handedOver(commandLine, outcome);
  return outcome;
}

// Hands over a program call, with "call " in front for a batch file, or
// refuses it when it is too long. `what` names a plain command in the refusal.
void callOrRefuse(RunContext& ctx, const std::string& text, bool batch, Refusal::What what) {
  if (batch) {
    if (text.size() > kBatchLimit)
      refuse(ctx, Refusal::What::Batch, text, kBatchLimit);
    else
      handOver(ctx, "call " + text);
  } else if (text.size() > kCommandLimit) {
    refuse(ctx, what, text, kCommandLimit);
  } else {
    handOver(ctx, text);
  }
}

void launchInOwnDirectory(RunContext& ctx, const std::string& command) {
  const DirectoryModeLaunch launch = splitForInterpreter(command, ctx.host.nameQuoting());
  const LaunchPlan& plan = launch.plan;
  RunLog::writeLaunchPlan(ctx, plan);

  // Only a drive designation changes the drive. The first two characters of
  // a relative directory ("TO" of TOOLS\X.EXE) name no drive; on a POSIX
  // host they would run as a program of their own, and an empty text would
  // open an interactive interpreter in the middle of an unattended run.
  if (isDriveDesignation(plan.programDrive) &&
      handOver(ctx, plan.programDrive) == CommandOutcome::ChangeFailed)
    return;

  // A program whose directory could not be entered is not called: a program
  // of the same name wherever the run happens to be would start instead.
  // The limits measure what is handed over, quotes included.
  if (launch.directory.size() > kPathLimit) {
    refuse(ctx, Refusal::What::Path, launch.directory, kPathLimit);
    return;
  }
  // "cd X:" only shows the directory current on X:; a program in the root
  // of a drive is started from that root.
  const std::string directory = isDriveDesignation(launch.directory)
                                    ? launch.directory + "\\"
                                    : launch.directory;
  if (handOver(ctx, "cd " + directory) == CommandOutcome::ChangeFailed) return;

  // The blank stays also when there are no parameters.
  callOrRefuse(ctx, launch.name + " " + plan.parameters,
               hasBatchMarker(command), Refusal::What::ProgramWithParameters);
}

// A DOS interpreter runs one command line. Read by the CR LF rule, a
// schedule saved with LF line ends is one long line whose command holds every
// later line, other days' lines included; only the text up to the first LF is
// a command.
std::string_view commandLineOf(const std::string& commandText) {
  const std::string_view text(commandText);
  return trimTrailingSpaces(text.substr(0, text.find('\n')));
}

}  // namespace

std::array<std::string, 3> refusalLines(const RunContext& ctx, const Refusal& refusal) {
  return refusalLinesOf(ctx, refusal.what, refusal.text, refusal.limit);
}

// The usual command goes straight to the interpreter; every other command
// goes through the rule.
void launchEntry(RunContext& ctx, const ScheduleEntry& entry) {
  if (!entry.directoryMode && usualCommandText(entry.commandText))
    handOver(ctx, entry.commandText);
  else
    launchEntryByRule(ctx, entry);
}

void launchEntryByRule(RunContext& ctx, const ScheduleEntry& entry) {
  // Mostly the whole text is the command line: then it is not copied.
  const std::string_view line = commandLineOf(entry.commandText);
  std::string cut;
  if (line.size() != entry.commandText.size()) cut.assign(line);
  const std::string& command = line.size() == entry.commandText.size() ? entry.commandText : cut;
  if (entry.directoryMode)
    launchInOwnDirectory(ctx, command);
  else
    callOrRefuse(ctx, command, hasBatchMarker(command), Refusal::What::Command);
}

void noteLineFeedLineEnds(RunContext& ctx, std::string_view scheduleLine) {
  if (ctx.lineFeedNoteShown || scheduleLine.find('\n') == std::string_view::npos) return;
  ctx.lineFeedNoteShown = true;
  HostServices& host = ctx.host;
  host.writeError("Hinweis: " + ctx.scheduleFileName +
                  " hat Zeilenenden nur mit LF statt CR LF.");
  host.writeError("Was nach dem ersten LF einer Zeile steht, wird nicht gestartet.");
  host.writeError("Umwandeln mit: unix2dos " + ctx.scheduleFileName + "  oder  sed -i 's/$/\\r/' " +
                  ctx.scheduleFileName);
}

void noteEchoNotUtf8(RunContext& ctx, std::string_view commandText) {
  if (ctx.encodingNoteShown || isValidUtf8(commandText)) return;
  HostServices& host = ctx.host;
  // A console that shows the tool's own "ue" (code page 437: 0x81) in UTF-8
  // shows the echo's other bytes as replacement glyphs.
  if (host.ownText("\x81") != "\xC3\xBC") return;
  ctx.encodingNoteShown = true;
  const std::string& name = ctx.scheduleFileName;
  host.writeError("Hinweis: " + name +
                  " enthaelt Zeichen, die kein UTF-8 sind (wohl von DOS oder Windows).");
  host.writeError("Das Terminal zeigt sie falsch an; die Kommandos erhalten die Bytes unveraendert.");
  host.writeError("Umwandeln mit: iconv -f CP850 -t UTF-8 " + name + " > " + name +
                  ".neu  und dann umbenennen");
}

}  // namespace wochlauf
