#include "schedule/select_entry.h"

#include <string_view>

#include "run/run_context.h"
#include "schedule/wait_number.h"

namespace wochlauf {
namespace {

// Only the blank separates and is trimmed; a tab is an ordinary character.
std::string_view trimLeadingBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view trimTrailingBlanks(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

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
  const std::string_view line = trimLeadingBlanks(lineText);
  if (line.empty() || line.front() == ';') return {};

  // A line without any blank has no wait field: it is passed over.
  if (line.find(' ') == std::string_view::npos) return {};
  const auto [dayField, afterDay] = splitAtBlank(line);
  if (dayField.find(ctx.todayCode) == std::string_view::npos) return {};

  // "Mo 10" without a blank after the wait is taken as "Mo 10 ".
  const auto [waitField, afterWait] = splitAtBlank(trimLeadingBlanks(afterDay));
  const float wait = readWaitNumber(waitField);
  if (!(wait > 0.0f)) return {};

  HostServices& host = ctx.host;
  if (wait > kLongestWait) {
    host.writeLine("");
    host.writeLine("Wartezeit ist laenger als 1 Stunde.");
    host.writeLine("Programm wird beendet!");
    return {SelectionResult::StopRun, {}};
  }

  std::string_view command = trimLeadingBlanks(afterWait);
  ++ctx.selectedCount;
  if (ctx.selectedCount == 1) host.writeLine("Es werden gestartet:");
  ScheduleEntry entry;
  entry.waitSeconds = wait;
  if (!command.empty() && command.front() == '+') {
    entry.directoryMode = true;
    command = trimLeadingBlanks(command.substr(1));
  }
  entry.commandText = std::string(trimTrailingBlanks(command));
  host.writeLine(entry.commandText);
  return {SelectionResult::Select, std::move(entry)};
}

}  // namespace wochlauf
