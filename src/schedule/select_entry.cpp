#include "schedule/select_entry.h"

#include <cstdint>
#include <string_view>

#include "host/ascii.h"
#include "run/run_context.h"
#include "schedule/wait_number.h"

namespace wochlauf {
namespace {

constexpr float kLongestWait = 3600.0f;

}  // namespace

LineFields splitLineFields(std::string_view lineText) {
  // The fields are a few bytes long: plain loops over the bytes beat both a
  // library scan and views cut from views, each cut checked again.
  LineFields fields;
  const char* const end = lineText.data() + lineText.size();
  const char* day = lineText.data();
  while (day != end && *day == ' ') ++day;
  const char* dayEnd = day;
  while (dayEnd != end && *dayEnd != ' ') ++dayEnd;
  fields.day = std::string_view(day, static_cast<std::size_t>(dayEnd - day));
  if (dayEnd == end) return fields;
  fields.blankAfterDay = true;
  const char* wait = dayEnd + 1;
  while (wait != end && *wait == ' ') ++wait;
  const char* waitEnd = wait;
  while (waitEnd != end && *waitEnd != ' ') ++waitEnd;
  fields.wait = std::string_view(wait, static_cast<std::size_t>(waitEnd - wait));
  if (waitEnd == end) return fields;
  fields.blankAfterWait = true;
  fields.rest = std::string_view(waitEnd + 1, static_cast<std::size_t>(end - waitEnd - 1));
  return fields;
}

Selection selectEntry(std::string_view lineText, RunContext& ctx) {
  Selection selection;
  selection.result = selectEntryInto(lineText, ctx, selection.entry);
  return selection;
}

SelectionResult selectEntryInto(std::string_view lineText, RunContext& ctx, ScheduleEntry& entry) {
  LineReading reading;
  return selectEntryInto(lineText, ctx, entry, reading);
}

namespace {

// The usual selected line, "Di 5 echo 0": the day field at the very start,
// one blank, one to seven digits, then the end or one blank and the rest.
// Read in one pass, with the fields and the wait exactly as splitLineFields
// and readWaitNumberAndLength give them; false for any other shape (leading
// blanks, a comment, more blanks, a sign, a point, a radix), which
// selectEntryByRule reads. The verdict after the reading is the rule's own.
bool readUsualLine(std::string_view line, LineReading& reading) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  if (begin == end || *begin == ' ' || *begin == ';') return false;
  const char* at = begin + 1;
  while (at != end && *at != ' ') ++at;
  if (at == end) return false;
  const char* const wait = ++at;
  std::uint32_t value = 0;
  while (at != end && isAsciiDigit(*at) && at - wait < 7)
    value = value * 10 + static_cast<std::uint32_t>(*at++ - '0');
  const std::size_t digits = static_cast<std::size_t>(at - wait);
  if (digits == 0 || (at != end && *at != ' ')) return false;
  LineFields& fields = reading.fields;
  fields.day = std::string_view(begin, static_cast<std::size_t>(wait - 1 - begin));
  fields.wait = std::string_view(wait, digits);
  fields.blankAfterDay = true;
  fields.blankAfterWait = at != end;
  fields.rest = at == end ? std::string_view()
                          : std::string_view(at + 1, static_cast<std::size_t>(end - at - 1));
  reading.wait = {static_cast<float>(value), digits, false};
  return true;
}

// A wait that names the line today: the entry, counted and echoed, or the
// end of the run for a wait above an hour.
SelectionResult selected(std::string_view rest, float wait, RunContext& ctx,
                         ScheduleEntry& entry) {
  if (!(wait > 0.0f)) return SelectionResult::Skip;

  HostServices& host = ctx.host;
  if (wait > kLongestWait) {
    host.writeLine("");
    host.writeLine("Wartezeit ist laenger als 1 Stunde.");
    host.writeLine("Programm wird beendet!");
    return SelectionResult::StopRun;
  }

  std::string_view command = trimLeadingSpaces(rest);
  ++ctx.selectedCount;
  if (ctx.selectedCount == 1) host.writeLine("Es werden gestartet:");
  entry.waitSeconds = wait;
  entry.directoryMode = !command.empty() && command.front() == '+';
  if (entry.directoryMode) command = trimLeadingSpaces(command.substr(1));
  entry.commandText.assign(trimTrailingSpaces(command));
  host.writeLine(entry.commandText);
  return SelectionResult::Select;
}

// Every field contains the empty text: a day without a code (the system
// date was invalid) names no line.
bool namesToday(std::string_view day, const RunContext& ctx) {
  return !ctx.todayCode.empty() && holdsDayCode(day, ctx.todayCode);
}

}  // namespace

SelectionResult selectEntryInto(std::string_view lineText, RunContext& ctx, ScheduleEntry& entry,
                                LineReading& reading) {
  // Today's code is two letters unless the system date was invalid.
  const std::string& today = ctx.todayCode;
  if (today.size() != 2 || !readUsualLine(lineText, reading))
    return selectEntryByRule(lineText, ctx, entry, reading);
  reading.split = true;
  reading.waitRead = false;
  if (!holdsTwoLetterCode(reading.fields.day, today[0], today[1])) return SelectionResult::Skip;
  reading.waitRead = true;
  return selected(reading.fields.rest, reading.wait.value, ctx, entry);
}

SelectionResult selectEntryByRule(std::string_view lineText, RunContext& ctx,
                                  ScheduleEntry& entry, LineReading& reading) {
  reading.split = false;
  reading.waitRead = false;
  const std::string_view line = trimLeadingSpaces(lineText);
  if (line.empty() || line.front() == ';') return SelectionResult::Skip;

  // A line without any blank has no wait field: it is passed over.
  reading.fields = splitLineFields(line);
  reading.split = true;
  const LineFields& fields = reading.fields;
  if (!fields.blankAfterDay) return SelectionResult::Skip;
  if (!namesToday(fields.day, ctx)) return SelectionResult::Skip;

  // "Mo 10" without a blank after the wait is taken as "Mo 10 ".
  reading.wait = readWaitNumberAndLength(fields.wait);
  reading.waitRead = true;
  return selected(fields.rest, reading.wait.value, ctx, entry);
}

}  // namespace wochlauf
