// Selection of the schedule lines that apply today.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/ascii.h"
#include "schedule/wait_number.h"

namespace wochlauf {

struct RunContext;

struct ScheduleEntry {
  float waitSeconds = 0;      // waitSelects() and not waitEndsRun()
  bool directoryMode = false;  // the command began with "+"
  std::string commandText;     // without "+" and surrounding blanks; may be empty
};

enum class SelectionResult { Skip, Select, StopRun };

struct Selection {
  SelectionResult result = SelectionResult::Skip;
  ScheduleEntry entry;  // meaningful for Select only
};

// The fields of a schedule line as the run cuts them, by the blank alone:
// leading blanks dropped, the day field up to the first blank, the wait field
// after any further blanks up to the next blank, the rest after that blank.
struct LineFields {
  std::string_view day;  // the whole line when it holds no blank
  std::string_view wait;
  std::string_view rest;  // as written, blanks included
  bool blankAfterDay = false;
  bool blankAfterWait = false;
};
LineFields splitLineFields(std::string_view lineText);

// The part of a line the quick day test looks at: the day field, or the
// whole line when it holds no blank. Empty for an empty, blank or comment
// line, which names no day.
inline std::string_view quickDayField(std::string_view line) {
  std::size_t at = 0;
  while (at != line.size() && line[at] == ' ') ++at;
  if (at == line.size() || line[at] == ';') return {};
  // Day fields are a few letters long: a plain loop beats a library search.
  std::size_t end = at;
  while (end != line.size() && line[end] != ' ') ++end;
  return line.substr(at, end - at);
}

// Whether a day field holds `code` anywhere. Codes are two letters and
// fields a few: a plain loop beats the library's search for them.
inline bool holdsTwoLetterCode(std::string_view field, char first, char second) {
  for (std::size_t at = 0; at + 1 < field.size(); ++at)
    if (field[at] == first && field[at + 1] == second) return true;
  return false;
}
inline bool holdsDayCode(std::string_view field, std::string_view code) {
  if (code.size() != 2) return field.find(code) != std::string_view::npos;
  return holdsTwoLetterCode(field, code[0], code[1]);
}

// A quick look at a line before any parsing: true when the line is certainly
// passed over today, being empty, blank, a comment, or with a day field (the
// whole line when it has no blank) that lacks today's two-letter code. It never says true for a
// line that selectEntry would select or stop at, so a caller may skip
// selectEntry for it; false means only that selectEntry must decide.
inline bool passedOverByDay(std::string_view line, std::string_view today) {
  if (today.size() != 2) return false;
  // Either the field lacks the code, or there is no blank at all.
  return !holdsDayCode(quickDayField(line), today);
}

// What the selection read of a line on its way to its verdict: a caller that
// looks at the same line's fields afterwards takes them from here instead of
// cutting and reading them again.
struct LineReading {
  LineFields fields;  // of this line once `split`
  WaitNumber wait;    // of fields.wait once `waitRead`
  bool split = false;
  bool waitRead = false;
};

// readUsualLine() from the wait on, for a line whose day field is known to
// end at `dayEnd`, before a blank: a caller that has looked at the first
// bytes already knows, and readUsualLine() itself reads the rest so.
inline bool readUsualLineAfterDay(std::string_view line, std::size_t dayEnd,
                                  LineReading& reading) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* const wait = begin + dayEnd + 1;
  const char* at = wait;
  std::uint32_t value = 0;
  // Most waits are one digit: then the loop's two rounds and the test of
  // what ends it are one look at the byte after.
  if (at != end && isAsciiDigit(*at) && (at + 1 == end || at[1] == ' ')) {
    value = static_cast<std::uint32_t>(*at++ - '0');
  } else {
    while (at != end && isAsciiDigit(*at) && at - wait < 7)
      value = value * 10 + static_cast<std::uint32_t>(*at++ - '0');
    if (at == wait || (at != end && *at != ' ')) return false;
  }
  const std::size_t digits = static_cast<std::size_t>(at - wait);
  LineFields& fields = reading.fields;
  fields.day = std::string_view(begin, dayEnd);
  fields.wait = std::string_view(wait, digits);
  fields.blankAfterDay = true;
  fields.blankAfterWait = at != end;
  fields.rest = at == end ? std::string_view()
                          : std::string_view(at + 1, static_cast<std::size_t>(end - at - 1));
  reading.wait = {static_cast<float>(value), digits, false};
  return true;
}

// The usual selected line, "Di 5 echo 0": the day field at the very start,
// one blank, one to seven digits, then the end or one blank and the rest.
// Read in one pass, with the fields and the wait exactly as splitLineFields
// and readWaitNumberAndLength give them; false for any other shape (leading
// blanks, a comment, more blanks, a sign, a point, a radix), which
// selectEntryByRule reads. The verdict after the reading is the rule's own.
// Inline, since the checker reads most lines of a plan through it as well.
inline bool readUsualLine(std::string_view line, LineReading& reading) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  if (begin == end || *begin == ' ' || *begin == ';') return false;
  const char* at = begin + 1;
  while (at != end && *at != ' ') ++at;
  if (at == end) return false;
  return readUsualLineAfterDay(line, static_cast<std::size_t>(at - begin), reading);
}

// What a wait read from a line that names today makes of it: the line is
// passed over unless the wait is above 0, and a wait above an hour ends
// the run instead.
inline constexpr float kLongestWait = 3600.0f;
inline bool waitSelects(float wait) { return wait > 0.0f; }
inline bool waitEndsRun(float wait) { return wait > kLongestWait; }

// The command of a selected line, from the rest after its wait field: a
// leading "+" (after blanks) asks for directory mode and is not part of it,
// and the blanks around it are not either.
struct EntryCommand {
  std::string_view text;
  bool directoryMode = false;
};
inline EntryCommand entryCommandOf(std::string_view rest) {
  // Mostly there is nothing to take off: then no trim is set out on.
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '+' && rest.back() != ' ')
    return {rest, false};
  std::string_view command = trimLeadingSpaces(rest);
  const bool directoryMode = !command.empty() && command.front() == '+';
  if (directoryMode) command = trimLeadingSpaces(command.substr(1));
  return {trimTrailingSpaces(command), directoryMode};
}

// Passes the line over, selects it (counted, announced, echoed) or, for a
// wait above an hour, ends the run after its three console lines.
Selection selectEntry(std::string_view lineText, RunContext& ctx);
// The same, with a selected entry written into `entry` over what it held, so
// that a caller going through many lines keeps the room of its text. For any
// other result `entry` is left as it was.
SelectionResult selectEntryInto(std::string_view lineText, RunContext& ctx, ScheduleEntry& entry);
// The same, with what was read of the line on the way left in `reading`. A
// line that was selected or ended the run has been split and its wait read.
SelectionResult selectEntryInto(std::string_view lineText, RunContext& ctx, ScheduleEntry& entry,
                                LineReading& reading);
// The same by the whole rule alone: selectEntryInto reads the usual line
// shape in a quicker lane and leaves every other line to this.
SelectionResult selectEntryByRule(std::string_view lineText, RunContext& ctx,
                                  ScheduleEntry& entry, LineReading& reading);

}  // namespace wochlauf
