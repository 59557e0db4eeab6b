#include "schedule/select_entry.h"

#include <string_view>

#include "host/ascii.h"
#include "run/run_context.h"
#include "schedule/wait_number.h"

namespace wochlauf {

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

// A wait that names the line today: the entry, counted and echoed, or the
// end of the run for a wait above an hour.
SelectionResult selected(std::string_view rest, float wait, RunContext& ctx,
                         ScheduleEntry& entry) {
  if (!waitSelects(wait)) return SelectionResult::Skip;

  HostServices& host = ctx.host;
  if (waitEndsRun(wait)) {
    host.writeLine("");
    host.writeLine("Wartezeit ist laenger als 1 Stunde.");
    host.writeLine("Programm wird beendet!");
    return SelectionResult::StopRun;
  }

  const EntryCommand command = entryCommandOf(rest);
  ++ctx.selectedCount;
  if (ctx.selectedCount == 1) host.writeLine("Es werden gestartet:");
  entry.waitSeconds = wait;
  entry.directoryMode = command.directoryMode;
  entry.commandText.assign(command.text);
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
