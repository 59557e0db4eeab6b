// The checks of an entry line's fields, one kind of finding each.
#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "check/day_field.h"
#include "check/line_bytes.h"
#include "check/misread_bytes.h"
#include "check/schedule_check.h"
#include "check/text.h"
#include "host/ascii.h"
#include "launch/batch_marker.h"
#include "launch/split_command.h"
#include "schedule/select_entry.h"
#include "schedule/wait_number.h"

namespace wochlauf::check {
namespace {

// A tab between other characters joins two fields the user meant to keep
// apart; tabs at a field's ends change nothing the run does.
bool innerTab(std::string_view field) {
  std::size_t first = 0;
  std::size_t end = field.size();
  while (first < end && field[first] == '\t') ++first;
  while (end > first && field[end - 1] == '\t') --end;
  for (std::size_t at = first; at < end; ++at)
    if (field[at] == '\t') return true;
  return false;
}

// The run's batch marker in any letter case. Only the few bytes from each
// dot are lowered: a copy of every command would cost each line a copy.
bool markerInOtherCase(std::string_view command) {
  for (std::size_t dot = command.find('.'); dot != std::string_view::npos;
       dot = command.find('.', dot + 1))
    if (hasBatchMarker(lowerAscii(command.substr(dot, 4)))) return true;
  return false;
}

}  // namespace

// One entry line on its way through the field checks: its fields as the run
// cuts them and what the first day's run made of it. Each check gives one
// kind of finding.
struct ScheduleCheck::EntryLine {
  ScheduleCheck& check;
  std::string_view line;  // without its leading blanks
  unsigned kinds;         // byteKindsIn() of the line
  const LineFields& fields;
  const Step* step;            // the first day's step, if any
  const std::string* command;  // its command text
  unsigned stopDays;           // the days whose run stops here
  DayMask days;                // the days the day field names
  const WaitNumber& reading;   // of the wait field
  // A selected line's wait is what the run read from this very field.
  float wait;

  void emit(Level level, FindingKind kind, std::string text) const {
    check.emit(check.here(), level, kind, std::move(text));
  }

  // The checks that say false end the line's checks: what the later ones
  // look at does not exist then.
  bool dayFieldEnds() const;
  void tabInAField() const;
  bool namesADay() const;
  void rangeInDayField() const;
  void codeInAWord() const;
  bool switchedOn() const;
  void numberReadInPart() const;
  void noBlankAfterWait() const;
  void stopsTheRun() const;
  bool reached() const;
  void refusals() const;
  void emptyCommand() const;
  void batchInOtherCase() const;
  void plusWithoutPath() const;
  void misreadBytes() const;
};

void ScheduleCheck::checkFields(std::string_view line, unsigned kinds, const DaysOfLine& ofLine) {
  const Step* step = ofLine.step;
  const unsigned stopDays = ofLine.stopDays;
  // A day's run that selected the line or stopped at it has cut its fields
  // and read its wait already; the others leave it to the checks. They are
  // looked at where they lie, not copied for the checks.
  LineReading own;
  const LineReading* read = ofLine.reading;
  if (read == nullptr) {
    own.fields = splitLineFields(line);
    own.wait = readWaitNumberAndLength(own.fields.wait);
    read = &own;
  }
  // The day runs' look at the day field read the very field cut here: an
  // entry line's first blank ends both.
  const float wait = step != nullptr ? step->wait : read->wait.value;
  const EntryLine entry{*this,          line,     kinds,        read->fields, step,
                        ofLine.command, stopDays, ofLine.named, read->wait,   wait};
  // In the order of the fields, so that the findings of a line do not move.
  if (!entry.dayFieldEnds()) return;
  entry.tabInAField();
  if (!entry.namesADay()) return;
  entry.rangeInDayField();
  entry.codeInAWord();
  if (!entry.switchedOn()) return;
  entry.numberReadInPart();
  entry.noBlankAfterWait();
  entry.stopsTheRun();
  if (!entry.reached()) return;
  entry.refusals();
  entry.emptyCommand();
  entry.batchInOtherCase();
  entry.plusWithoutPath();
  entry.misreadBytes();
}

// "kein-feld": without a blank the line has no wait field.
bool ScheduleCheck::EntryLine::dayFieldEnds() const {
  if (fields.blankAfterDay) return true;
  emit(Level::Note, "kein-feld",
       "Eintragszeile ohne Leerzeichen nach dem Tagesfeld " + quoted(line) +
           ": der Lauf \x81" "bergeht sie an jedem Tag.");
  return false;
}

// "tab": a tab where a blank was meant.
void ScheduleCheck::EntryLine::tabInAField() const {
  if ((kinds & kTab) == 0) return;
  const bool inDay = innerTab(fields.day);
  if (!inDay && (days == 0 || !innerTab(fields.wait))) return;
  std::string said = std::string("Tabulator im ") + (inDay ? "Tagesfeld" : "Wartefeld") +
                     " (nur das Leerzeichen trennt die Felder): der Lauf nimmt " +
                     quoted(fields.day) + " als Tage, " + quoted(fields.wait) +
                     " als Wartezeit (" + decimal(static_cast<double>(wait)) + " s)";
  if (step != nullptr)
    said += " und startet " + quoted(*command) + ".";
  else if (days == 0)
    said += "; die Zeile gilt an keinem Tag.";
  else if (!(wait > 0.0f))
    said += "; die Zeile ist damit abgeschaltet.";
  else
    said += " und " + quoted(trimTrailingSpaces(trimLeadingSpaces(fields.rest))) +
            " als Kommando.";
  emit(Level::Error, "tab", said);
}

// "kein-tag": no code as the run spells it, perhaps one in another spelling.
bool ScheduleCheck::EntryLine::namesADay() const {
  if (days != 0) return true;
  const std::vector<int> meant = meantDays(fields.day);
  std::string said = "Tagesfeld " + quoted(fields.day) +
                     " enth\x84lt kein Tagesk\x81rzel (Mo Di Mi Do Fr Sa So, genau so "
                     "geschrieben): die Zeile gilt an keinem Tag.";
  if (!meant.empty())
    said += " Gemeint ist wohl " + quoted(joinedCodes(meant)) + ".";
  else if (lowerAscii(fields.day) == "alle" || fields.day == "*")
    said += " F\x81r jeden Tag: \"MoDiMiDoFrSaSo\".";
  emit(Level::Warning, "kein-tag", said);
  return false;
}

// "bereich": "Mo-Fr", when the run looks for codes, not for ranges.
void ScheduleCheck::EntryLine::rangeInDayField() const {
  if ((kinds & kDash) == 0) return;
  const std::string_view dayField = fields.day;
  for (std::size_t at = 2; at + 3 <= dayField.size(); ++at) {
    if (dayField[at] != '-') continue;
    const int from = codeIndex(dayField.substr(at - 2, 2));
    const int to = codeIndex(dayField.substr(at + 1, 2));
    if (from < 0 || to < 0 || to <= from) continue;
    std::vector<int> range;
    for (int day = from; day <= to; ++day) range.push_back(day);
    emit(Level::Warning, "bereich",
         "Tagesfeld " + quoted(dayField) + " ist kein Bereich: die Zeile gilt nur an " +
             dayList(days) + ". F\x81r alle Tage dazwischen: " + quoted(joinedCodes(range)) +
             ".");
    break;
  }
}

// "wort": a code inside a word ("Montag", "Sonnabend") counts as that day.
void ScheduleCheck::EntryLine::codeInAWord() const {
  const std::string_view dayField = fields.day;
  // The codes are letters: a field of codes alone is one plain word, and a
  // field of two bytes that names a day is its code.
  if ((dayField.size() == 2 && days != 0) || onlyCodes(dayField)) return;
  for (std::size_t at = 0; at < dayField.size();) {
    if (!isAsciiLetter(dayField[at])) {
      ++at;
      continue;
    }
    const std::size_t from = at;
    while (at < dayField.size() && isAsciiLetter(dayField[at])) ++at;
    const std::string_view word = dayField.substr(from, at - from);
    if (!onlyCodes(word) && codesIn(word) != 0) {
      emit(Level::Note, "wort",
           "Tagesk\x81rzel im Wort " + quoted(word) + ": die Zeile gilt an " + dayList(days) +
               ".");
      break;
    }
  }
}

// "aus": a wait not above 0 switches the line off.
bool ScheduleCheck::EntryLine::switchedOn() const {
  if (wait > 0.0f) return true;
  emit(Level::Note, "aus",
       "Wartezeit " + quoted(fields.wait) + " ergibt " + decimal(static_cast<double>(wait)) +
           ": die Zeile ist abgeschaltet und startet an keinem Tag.");
  return false;
}

// "zahl": the run read the wait field only in part ("10s", "1,5"). The &H and
// &O notations are not judged; a field with a tab inside has had its finding.
void ScheduleCheck::EntryLine::numberReadInPart() const {
  if (reading.radix || reading.length == fields.wait.size() ||
      ((kinds & kTab) != 0 && innerTab(fields.wait)))
    return;
  emit(Level::Note, "zahl",
       "Wartezeit " + quoted(fields.wait) + " liest der Lauf nur bis zum ersten Zeichen, "
       "das nicht zur Zahl passt: " + decimal(static_cast<double>(wait)) +
           " s (Dezimalzeichen ist der Punkt).");
}

// "kein-feld": without a blank after the wait the command is empty.
void ScheduleCheck::EntryLine::noBlankAfterWait() const {
  if (!fields.blankAfterWait)
    emit(Level::Note, "kein-feld",
         "Kein Leerzeichen nach der Wartezeit " + quoted(fields.wait) +
             ": der Lauf nimmt ein leeres Kommando.");
}

// "stopp": a wait above an hour ends the run of those days here.
void ScheduleCheck::EntryLine::stopsTheRun() const {
  if (stopDays == 0) return;
  emit(Level::Error, "stopp",
       "Wartezeit " + quoted(fields.wait) + " ist l\x84nger als 3600 Sekunden: an " +
           dayList(stopDays) + " endet der Lauf hier mit \"STOP\"; alle Zeilen danach werden an " +
           (std::popcount(stopDays) == 1 ? "diesem Tag" : "diesen Tagen") + " nie erreicht.");
}

// "nie-erreicht": the runs of the line's days ended before it. The checks
// after this one look at the step, which a line without one lacks.
bool ScheduleCheck::EntryLine::reached() const {
  if (step != nullptr) return true;
  if (stopDays == 0)
    emit(Level::Note, "nie-erreicht",
         "Die Zeile gilt an " + dayList(days) + ", aber der Lauf endet an " +
             (std::popcount(days) == 1 ? "diesem Tag" : "diesen Tagen") +
             " schon vorher: sie wird nie erreicht.");
  return false;
}

// "zu-lang": each refusal of the launch.
void ScheduleCheck::EntryLine::refusals() const {
  for (const std::string& refusal : step->refusals)
    emit(Level::Error, "zu-lang", "Der Lauf verweigert diesen Start: " + shown(refusal));
}

// "leer": an empty command opens an interpreter that waits for a person.
void ScheduleCheck::EntryLine::emptyCommand() const {
  if (step->emptyHandedOver)
    emit(Level::Warning, "leer",
         "Leeres Kommando: der Lauf \x94" "ffnet hier einen interaktiven Kommandointerpreter "
         "und wartet, bis jemand ihn mit \"exit\" verl\x84sst.");
}

// "bat-gross": ".BAT" is no batch marker to the run.
void ScheduleCheck::EntryLine::batchInOtherCase() const {
  // Without a dot no spelling of the marker stands in the command.
  if ((kinds & kDot) == 0) return;
  if (!hasBatchMarker(*command) && markerInOtherCase(*command))
    emit(Level::Warning, "bat-gross",
         "Batchdatei in " + quoted(*command) +
             " nicht in Kleinbuchstaben \".bat\" geschrieben: der Lauf startet sie ohne "
             "\"call\".");
}

// "plus-ohne-pfad": a "+" command whose program has no directory to go to.
void ScheduleCheck::EntryLine::plusWithoutPath() const {
  if (!step->directoryMode ||
      splitDirectoryModeCommand(*command).programPart.find('\\') != std::string::npos)
    return;
  std::string handed;
  for (const std::string& c : step->commands) handed += (handed.empty() ? "" : ", ") + quoted(c);
  emit(Level::Warning, "plus-ohne-pfad",
       "\"+\"-Kommando ohne Backslash im Programmpfad: kein Wechsel in ein eigenes "
       "Verzeichnis; der Lauf \x81" "bergibt " +
           (handed.empty() ? std::string("nichts") : handed) + ".");
}

// "kodierung": bytes the interpreter reads as other characters than the
// editor that wrote them showed.
void ScheduleCheck::EntryLine::misreadBytes() const {
  // Plain ASCII reads alike in every encoding.
  if ((kinds & kHigh) == 0) return;
  const std::string said = misreadText(check.encoding_, *command, check.fileName_);
  if (!said.empty()) emit(Level::Warning, "kodierung", said);
}

}  // namespace wochlauf::check
