/*
 * Turns the outcomes of one weekday into German text while a schedule check runs. line() takes
 * this day's entry from a line's outcomes and prints a step or a stop; finish() then adds the
 * return commands and the totals, which it reads from the check.
 */
#include "check/day_preview.h"

#include <cstdio>

#include "check/machine_check.h"
#include "check/text.h"

namespace wochlauf::check {

DayPreview::DayPreview(std::ostream& out, int dayIndex, const std::string& title,
                       std::optional<Date> today)
    : out_(out), day_(dayIndex), title_(title), today_(today) {}

void DayPreview::head() {
  if (headed_) return;
  headed_ = true;
  out_ << "Lauf am " << title_ << ", in dieser Reihenfolge:\n";
}

void DayPreview::line(long number, std::string_view text, const Outcomes& outcomes) {
  const LineOutcome& outcome = outcomes[static_cast<std::size_t>(day_)];
  head();
  if (outcome.fate == LineFate::Stop) {
    // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
    // and the "c" of "ckkehr" is one.
    out_ << "      Zeile " << number << ": " << shownCut(text) << '\n'
         << "        STOPP: Wartezeit l\x84nger als 1 Stunde, der Lauf endet hier;\n"
         << "        die folgenden Zeilen, das ENDE im Protokoll und die R\x81" "ckkehr\n"
         << "        ins Startverzeichnis entfallen.\n";
    return;
  }
  // A line passed over or unreached may still carry the step of an earlier line, so its step must
  // not be read.
  if (outcome.fate != LineFate::Step) return;
  const Step& step = outcome.step;
  char entry[32];
  std::snprintf(entry, sizeof entry, "%4ld", step.number);
  out_ << entry << "  Zeile " << number << ": " << shownCut(text) << '\n';
  for (const std::string& command : step.commands) out_ << "        > " << shownCut(command) << '\n';
  for (const std::string& refusal : step.refusals)
    out_ << "        verweigert: " << shown(refusal) << '\n';
  if (step.missing.missing != MachineAnswer::Missing::Nothing)
    // A plain change entry starts no program: only what is missing shows.
    out_ << "        " << (step.programRefused && step.directoryMode ? "wird nicht gestartet: " : "")
         << missingText(step.missing) << '\n';
  out_ << "        warten " << decimal(static_cast<double>(step.wait)) << " s\n";
  if (today_) {
    if (const std::optional<Date> next = nextRunOf(*today_, outcomes))
      out_ << "        " << nextRunText(*next) << '\n';
  }
}

void DayPreview::finish(const ScheduleCheck& check) {
  head();
  const DayRun& day = check.day(day_);
  // A stopped run is left out here, since line() has already told how it ends.
  if (day.entries() == 0 && !day.stopped())
    out_ << "      Kein Eintrag gilt an diesem Tag: der Lauf meldet \"Es wurde kein "
            "Programm gestartet.\"\n";
  const auto& back = check.returnCommands(day_);
  if (!back.empty()) {
    out_ << "      R\x81" "ckkehr ins Startverzeichnis:\n";
    for (const std::string& command : back) out_ << "        > " << shown(command) << '\n';
  }
  // The wait sum also counts steps whose program is refused: one refused entry with a wait of 1
  // gives "0 Starts, 1 s".
  out_ << "Summe: " << day.starts() << (day.starts() == 1 ? " Start, " : " Starts, ")
       << decimal(day.waitSum()) << " s Wartezeit (so lange dauert der Lauf mindestens)";
  if (day.stopped()) out_ << "; STOPP in Zeile " << day.stopLine();
  out_ << ".\n";
}

}  // namespace wochlauf::check
