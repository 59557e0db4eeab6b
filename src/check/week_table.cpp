/*
 * Prints the week as rows of fixed width, one per entry line, with a cell for each weekday and
 * totals below. Lines arrive one at a time with their outcomes; each row is built in a reused
 * buffer and written at once, so only a few recent texts are kept between rows. Commands leave
 * here still set off by their marks. The totals are read from the check's day runs, so finish()
 * belongs after the check's own finish().
 */
#include "check/week_table.h"

#include "check/text.h"
#include "host/ascii.h"
#include "schedule/select_entry.h"

namespace wochlauf::check {
namespace {

// With five places for the line number and a blank, a row takes 5 + 1 + 31 + 7 * 6 = 79 columns,
// the length of the rule in finish().
constexpr std::size_t kCommandWidth = 31;
constexpr int kCellWidth = 6;  // a blank and five characters: fits 80 columns

void appendCell(std::string& row, std::string_view text) {
  const std::size_t width = static_cast<std::size_t>(kCellWidth);
  if (text.size() >= width)
    row += ' ';
  else
    row.append(width - text.size(), ' ');
  row += text;
}

std::string cell(const std::string& text) {
  std::string out;
  appendCell(out, text);
  return out;
}

// `fromSchedule`: the second column is schedule bytes, set off as such.
void appendLead(std::string& out, const std::string& first, const std::string& second,
                bool fromSchedule = false) {
  // The first column right-aligned in five places, as a wider text stays.
  const std::size_t start = out.size();
  if (first.size() < 5) out.append(5 - first.size(), ' ');
  out += first;
  out += ' ';
  // Measured without the marks: they take no column, and counting them would put the cells of
  // schedule rows two places too far left.
  const std::size_t used = out.size() - start + second.size();
  out += fromSchedule ? asScheduleBytes(second) : second;
  if (used < 6 + kCommandWidth) out.append(6 + kCommandWidth - used, ' ');
}

std::string lead(const std::string& first, const std::string& second) {
  std::string out;
  appendLead(out, first, second);
  return out;
}

}  // namespace

std::string shownCommand(std::string_view line, std::size_t width) {
  const LineFields fields = splitLineFields(line);
  // A line without fields is shown whole.
  const std::string_view command =
      fields.blankAfterDay ? trimLeadingSpaces(fields.rest) : fields.day;
  // Cut before it is made visible: a line may be giant, a cell is not.
  std::string shown = visible(trimTrailingSpaces(command).substr(0, width + 1));
  // The one byte taken beyond the width tells a cut text from one that just fits: 40 letters at
  // width 10 come here as 11 and leave as 7 and the dots. The width must be at least 3, as the
  // subtraction is unsigned.
  if (shown.size() > width) shown = shown.substr(0, width - 3) + "...";
  return shown;
}

WeekTable::WeekTable(std::ostream& out, std::optional<Date> today) : out_(out), today_(today) {}

// The reference holds its text only until a call with another wait rewrites it, so a caller uses
// it up at once.
const std::string& WeekTable::waitText(float wait) {
  if (wait != lastWait_) {
    lastWait_ = wait;
    lastWaitText_ = decimal(static_cast<double>(wait));
  }
  return lastWaitText_;
}

// The next runs lie within a week from today: one date per weekday.
const std::string& WeekTable::nextRunLine(Date next) {
  auto& [date, text] = nextRuns_[static_cast<std::size_t>(weekdayIndexOf(next))];
  // An empty text marks a slot not yet filled, whatever its initial date compares to.
  if (text.empty() || date != next) {
    date = next;
    text = "      " + nextRunText(next) + '\n';
  }
  return text;
}

void WeekTable::line(long number, std::string_view text, bool entryLine,
                     const Outcomes& outcomes) {
  // The first line brings the head even if it is a comment; finish() relies on this when no line
  // came.
  if (!headed_) {
    headed_ = true;
    std::string head = lead("Zeile", "Kommando");
    for (const WeekdayCode& code : weekCodes()) head += cell(code);
    out_ << head << '\n';
  }
  if (!entryLine) return;
  row_.clear();  // keeps its room
  appendLead(row_, std::to_string(number), shownCommand(text, kCommandWidth), true);
  for (const LineOutcome& outcome : outcomes) {
    switch (outcome.fate) {
      case LineFate::Passed: appendCell(row_, "."); break;
      case LineFate::Stop: appendCell(row_, "STOPP"); break;
      case LineFate::Unreached: appendCell(row_, "nie"); break;
      case LineFate::Step: {
        const bool refused = !outcome.step.refusals.empty();
        const bool missing = outcome.step.missing.missing != MachineAnswer::Missing::Nothing;
        missingSeen_ = missingSeen_ || missing;
        const std::string& wait = waitText(outcome.step.wait);
        // A refusal outranks something missing, so a cell carries one mark at most, as "1!" for a
        // refused wait of 1.
        if (!refused && !missing)
          appendCell(row_, wait);
        else
          appendCell(row_, wait + (refused ? "!" : "?"));
        break;
      }
    }
  }
  row_ += '\n';
  if (today_) {
    if (const std::optional<Date> next = nextRunOf(*today_, outcomes)) row_ += nextRunLine(*next);
  }
  out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
}

void WeekTable::finish(const ScheduleCheck& check) {
  if (!headed_) line(0, "", false, Outcomes{});
  std::string starts = lead("", "Starts");
  std::string waits = lead("", "Wartezeit in s (mindestens)");
  // The literal is split because the c is a hex digit and would be read into the escape.
  std::string back = lead("", "R\x81" "ckkehr ins Startverzeichnis");
  for (int i = 0; i < kDays; ++i) {
    const DayRun& day = check.day(i);
    starts += cell(std::to_string(day.starts()));
    waits += cell(decimal(day.waitSum()));
    back += cell(day.returns() ? "ja" : "-");
  }
  out_ << std::string(79, '-') << '\n'
       << starts << '\n'
       << waits << '\n'
       << back << '\n'
       << "Zahl: Wartezeit nach dem Start  .: kein Start  !: verweigert (zu lang)\n"
       << (missingSeen_ ? "?: Laufwerk, Verzeichnis oder Programm fehlt auf diesem Rechner\n"
                        : "")
       << "STOPP: Wartezeit \x81" "ber 1 Stunde, der Lauf endet  nie: wird nie erreicht\n";
}

}  // namespace wochlauf::check
