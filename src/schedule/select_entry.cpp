#include "schedule/select_entry.h"

#include <string_view>

#include "host/ascii.h"
#include "run/run_context.h"
#include "schedule/wait_number.h"

namespace wochlauf {
namespace {

// Splits at the first blank, dropping it. A text without a blank is all field
// and an empty rest.
std::pair<std::string_view, std::string_view> splitAtBlank(std::string_view text) {
  const auto blank = text.find(' ');
  if (blank == std::string_view::npos) return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

constexpr float kLongestWait = 3600.0f;

}  // namespace

Selection selectEntry(std::string_view lineText, RunContext& ctx) {
  const std::string_view line = trimLeadingSpaces(lineText);
  if (line.empty() || line.front() == ';') return {};

  // A line without any blank has no wait field: it is passed over.
  if (line.find(' ') == std::string_view::npos) return {};
  const auto [dayField, afterDay] = splitAtBlank(line);
  // Every field contains the empty text: a day without a code (the system
  // date was invalid) names no line.
  if (ctx.todayCode.empty()) return {};
  if (dayField.find(ctx.todayCode) == std::string_view::npos) return {};

  // "Mo 10" without a blank after the wait is taken as "Mo 10 ".
  const auto [waitField, afterWait] = splitAtBlank(trimLeadingSpaces(afterDay));
  const float wait = readWaitNumber(waitField);
  if (!(wait > 0.0f)) return {};

  HostServices& host = ctx.host;
  if (wait > kLongestWait) {
    host.writeLine("");
    host.writeLine("Wartezeit ist laenger als 1 Stunde.");
    host.writeLine("Programm wird beendet!");
    return {SelectionResult::StopRun, {}};
  }

  std::string_view command = trimLeadingSpaces(afterWait);
  ++ctx.selectedCount;
  if (ctx.selectedCount == 1) host.writeLine("Es werden gestartet:");
  ScheduleEntry entry;
  entry.waitSeconds = wait;
  if (!command.empty() && command.front() == '+') {
    entry.directoryMode = true;
    command = trimLeadingSpaces(command.substr(1));
  }
  entry.commandText = std::string(trimTrailingSpaces(command));
  host.writeLine(entry.commandText);
  return {SelectionResult::Select, std::move(entry)};
}

}  // namespace wochlauf
