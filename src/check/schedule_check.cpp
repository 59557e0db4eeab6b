#include "check/schedule_check.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "check/day_field.h"
#include "check/machine_check.h"
#include "check/misread_bytes.h"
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

// The bytes that some check of a line looks for. Each check whose finding
// needs such a byte is passed over for a line without one: one pass over the
// line then settles what would otherwise be a scan of its own per check.
enum ByteKind : unsigned {
  kTab = 1u << 0,
  kLineFeed = 1u << 1,
  kDot = 1u << 2,   // a batch marker begins with one
  kDash = 1u << 3,  // a range of days
  kHigh = 1u << 4,  // no ASCII: an encoding may read it otherwise
};

unsigned byteKindsIn(std::string_view text) {
  static constexpr std::array<std::uint8_t, 256> kKinds = [] {
    std::array<std::uint8_t, 256> kinds{};
    kinds['\t'] = kTab;
    kinds['\n'] = kLineFeed;
    kinds['.'] = kDot;
    kinds['-'] = kDash;
    for (std::size_t byte = 0x80; byte < kinds.size(); ++byte) kinds[byte] = kHigh;
    return kinds;
  }();
  unsigned kinds = 0;
  for (const char c : text) kinds |= kKinds[static_cast<unsigned char>(c)];
  return kinds;
}

std::string plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The run's batch marker in any letter case. Only the few bytes from each
// dot are lowered: a copy of every command would cost each line a copy.
bool markerInOtherCase(std::string_view command) {
  for (std::size_t dot = command.find('.'); dot != std::string_view::npos;
       dot = command.find('.', dot + 1))
    if (hasBatchMarker(lowerAscii(command.substr(dot, 4)))) return true;
  return false;
}

// The first NUL or end mark. Two library scans, the second only up to where
// the first stopped, beat a loop that tests every byte for both.
std::size_t firstSpecial(std::string_view bytes) {
  const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
  const std::size_t beforeNul =
      nul == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data());
  const void* mark = std::memchr(bytes.data(), '\x1a', beforeNul);
  if (mark != nullptr) return static_cast<std::size_t>(static_cast<const char*>(mark) - bytes.data());
  return nul == nullptr ? std::string_view::npos : beforeNul;
}

// The run's wording of a schedule others can change, in the checker's own
// spelling, with the names the system gave passed on as they are.
std::string trustText(const std::string& fileName, FileTrust trust) {
  for (std::string* named : {&trust.where, &trust.owner, &trust.rights})
    if (!named->empty()) *named = shown(*named);
  const std::string name = shown(fileName);
  return untrustedText(name, trust, Spelling::CodePage437) + ". Abhilfe: " +
         trustRemedy(name, trust);
}

}  // namespace

const std::array<WeekdayCode, kDays>& weekCodes() {
  static const std::array<WeekdayCode, kDays> codes = [] {
    std::array<WeekdayCode, kDays> all;
    for (unsigned i = 0; i < kDays; ++i) all[i] = weekdayCodeFor(i + 1);
    return all;
  }();
  return codes;
}

ScheduleCheck::ScheduleCheck(const std::string& startDirectory, FileView& files,
                             FindingSink findings, LineSink lines, std::string fileName,
                             HostMachine* machine)
    : files_(files),
      startDirectory_(startDirectory),
      findings_(std::move(findings)),
      lines_(std::move(lines)),
      fileName_(std::move(fileName)),
      notPairs_(codesThatAreNoPairs()) {
  for (std::size_t i = 0; i < kDays; ++i) {
    days_[i] = std::make_unique<DayRun>(weekCodes()[i], startDirectory, files,
                                        machine != nullptr ? machine->viewFromStart() : nullptr);
    // Only a view shows what each step hands over.
    days_[i]->keepTexts(static_cast<bool>(lines_));
  }
}

ScheduleCheck::~ScheduleCheck() = default;

void ScheduleCheck::followOnly(int day, unsigned fatesOf) {
  onlyDay_ = day;
  followed_ = fatesOf | 1u << day;
  // Which lines a run selects does not depend on the machine.
  for (std::size_t i = 0; i < kDays; ++i)
    if (i != static_cast<std::size_t>(day) && (fatesOf & 1u << i) != 0)
      days_[i] = std::make_unique<DayRun>(weekCodes()[i], startDirectory_, files_);
}

void ScheduleCheck::followedLine(long number, std::string_view text) {
  nulsInLine_ = 0;
  for (std::size_t i = 0; i < kDays; ++i)
    if (followed_ & (1u << i)) days_[i]->feed(number, text, outcomes_[i]);
  const LineFate fate = outcomes_[static_cast<std::size_t>(onlyDay_)].fate;
  // A line the run selects or stops at is an entry line.
  if (lines_ && (fate == LineFate::Step || fate == LineFate::Stop)) {
    lines_(number, text, true, outcomes_);
  }
}

void ScheduleCheck::emit(Place at, Level level, FindingKind kind, std::string text) {
  ++counts_[static_cast<std::size_t>(level)];
  if (findings_)
    findings_(Finding{at.line, at.editorLine, level, std::string(kind.name()), std::move(text)});
}

void ScheduleCheck::feed(std::string_view bytes) {
  bytes_ += bytes.size();
  if (head_.size() < 3) head_ += bytes.substr(0, 3 - head_.size());
  // A NUL or the mark is reported with the line it stands in; the bytes
  // between them go to the run's own splitter in one piece.
  while (!bytes.empty()) {
    if (markSeen_) {
      bytesAfterMark_ += bytes.size();
      return;
    }
    const std::size_t stop = firstSpecial(bytes);
    splitter_.feed(bytes.substr(0, stop));
    takeLines();
    if (stop == std::string_view::npos) return;
    if (bytes[stop] == '\0') {
      ++nulsInLine_;
    } else {
      markSeen_ = true;
      mark_.line = lineCount_ + 1;
      splitter_.feed(bytes.substr(stop, 1));
      takeLines();
      // Every byte before the mark has been cut into lines now.
      mark_.editorLine = 1 + static_cast<long>(feedsInLines_ + splitter_.pairedLineFeeds());
    }
    bytes.remove_prefix(stop + 1);
  }
}

void ScheduleCheck::takeLines() {
  std::string_view text;
  while (splitter_.next(text) == LineSplitter::Next::Line) line(text);
}

// Each weekday's run takes the line. One look at the day field settles the
// days it does not name, as each run's quick day test would; the others'
// runs look themselves. Most lines name one day: only the runs the line or
// the one before named are gone through, as the outcome of any other run
// still says from an earlier line that it passed over or was not reached.
ScheduleCheck::DaysOfLine ScheduleCheck::feedDays(long number, std::string_view text) {
  DaysOfLine days;
  days.named = codesIn(quickDayField(text));
  const DayMask looked = days.named | notPairs_;
  for (DayMask left = lookedBefore_ & ~looked; left != 0; left &= left - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(left));
    days_[i]->passOver(outcomes_[i]);
  }
  lookedBefore_ = looked;
  for (DayMask left = looked; left != 0; left &= left - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(left));
    LineOutcome& outcome = outcomes_[i];
    // A code that is no pair is not found by codesIn(): its run looks itself.
    if ((notPairs_ & (1u << i)) != 0)
      days_[i]->feed(number, text, outcome);
    else
      days_[i]->feedNamed(number, text, outcome);
    if (outcome.fate == LineFate::Step) {
      if (days.step == nullptr) {
        days.step = &outcome.step;
        days.command = &days_[i]->commandOf(outcome.step);
      }
      days.missing = days.missing || outcome.step.missing.missing != MachineAnswer::Missing::Nothing;
    } else if (outcome.fate == LineFate::Stop) {
      days.stopDays |= 1u << i;
    } else {
      continue;
    }
    if (days.reading == nullptr) days.reading = &days_[i]->lastReading();
  }
  return days;
}

void ScheduleCheck::line(std::string_view text) {
  const long number = ++lineCount_;
  editorLine_ = 1 + static_cast<long>(feedsInLines_ + splitter_.pairedLineFeeds());
  if (onlyDay_ >= 0) return followedLine(number, text);
  if (number == 1 && head_.rfind("\xEF\xBB\xBF", 0) == 0) bom_ = true;
  if (nulsInLine_ > 0) {
    emit(here(), Level::Note, "nul",
         plural(nulsInLine_, "NUL-Byte", "NUL-Bytes") +
             " in dieser Zeile; der Lauf l\x84sst sie weg.");
    nulsInLine_ = 0;
  }
  const unsigned kinds = byteKindsIn(text);
  const long feeds = (kinds & kLineFeed) == 0
                         ? 0
                         : static_cast<long>(std::count(text.begin(), text.end(), '\n'));
  if (feeds > 0 && !lfSeen_) lineFeedsOnly(text, feeds);
  feedsInLines_ += static_cast<std::uint64_t>(feeds);

  const std::string_view trimmed = trimLeadingSpaces(text);
  const bool entryLine = !trimmed.empty() && trimmed.front() != ';';
  if (number == 1 && bom_) {
    const bool hidesComment = trimLeadingSpaces(text.substr(3)).rfind(';', 0) == 0;
    emit(here(), Level::Warning, "bom",
         std::string("Die Datei beginnt mit einer UTF-8-Kennung (Byte Order Mark): sie "
                     "geh\x94rt f\x81r den Lauf zum ersten Feld") +
             (hidesComment ? ", die Zeile ist damit kein Kommentar mehr."
                           : bomAdvice(encoding_)));
  }

  const DaysOfLine days = feedDays(number, text);
  if (entryLine) {
    ++entryLines_;
    checkFields(trimmed, kinds, days);
    if (days.missing)
      for (MachineFinding& found : machineFindings(outcomes_))
        emit(here(), found.level, found.kind, std::move(found.text));
  }
  if (lines_) {
    lines_(number, text, entryLine, outcomes_);
  }
}

// "nur-lf": the first line an LF alone ends for an editor, named where it
// stands; the run reads on to the next CR. Later ones would only repeat it.
void ScheduleCheck::lineFeedsOnly(std::string_view text, long feeds) {
  lfSeen_ = true;
  const long first = editorLine_;
  // An LF that is the file's last byte ends no further editor line.
  const long last = first + feeds - (text.back() == '\n' ? 1 : 0);
  const std::string read =
      last > first ? "der Lauf liest die Zeilen " + std::to_string(first) + " bis " +
                         std::to_string(last) + " als eine einzige Zeile"
                   : "der Lauf nimmt das LF als Zeichen der Zeile";
  emit(here(), Level::Error, "nur-lf",
       "Zeilenvorschub (LF) ohne Wagenr\x81" "cklauf (CR) am Ende der Zeile " +
           std::to_string(first) + ": " + read +
           "; weitere solche Zeilen meldet die Pr\x81" "fung nicht einzeln. Umwandeln: unix2dos " +
           shown(fileName_) + ", oder im Editor mit Zeilenende CR LF (Windows) speichern.");
}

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

  // Most lines are plain: one code, a whole number, a command handed over
  // as it stands, none of the bytes some check looks for. Each condition is
  // what lets the check named beside it find nothing, so a plain line skips
  // them all, told by what the byte pass and the day runs know of it.
  static bool plain(unsigned kinds, const DaysOfLine& of) {
    const Step* const step = of.step;
    if (kinds != 0 || step == nullptr) return false;  // tab, bereich, bat-gross, kodierung
    // A day's run selected the line: it has cut the fields and read the wait.
    const LineFields& fields = of.reading->fields;
    return fields.blankAfterDay && fields.blankAfterWait &&   // kein-feld
           fields.day.size() == 2 && of.named != 0 &&         // kein-tag, wort
           step->wait > 0.0f && of.stopDays == 0 &&           // aus, stopp
           of.reading->wait.length == fields.wait.size() &&   // zahl
           step->refusals.empty() &&                          // nie-erreicht, zu-lang
           !step->directoryMode && !step->emptyHandedOver;    // plus-ohne-pfad, leer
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
  if (step != nullptr || stopDays != 0) ++selectable_;
  if (EntryLine::plain(kinds, ofLine)) return;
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

void ScheduleCheck::finish() {
  if (finished_) return;
  finished_ = true;
  splitter_.finish();
  takeLines();
  if (lineCount_ == 0) {
    // The run reads one empty line from a file with nothing before its mark.
    for (std::size_t i = 0; i < kDays; ++i) days_[i]->feed(1, "", outcomes_[i]);
  }
  // The mark stands in the last line the run reads: its finding is the last
  // of a line.
  if (markSeen_ && bytesAfterMark_ > 0)
    emit(mark_, Level::Note, "ende-zeichen",
         "Dateiende-Zeichen (^Z) vor dem Ende der Datei: die " +
             std::to_string(bytesAfterMark_) + " Byte(s) danach liest der Lauf nie.");
  // The run refuses a schedule that others can change before it reads a line.
  if (const FileTrust trust = files_.trustworthy(fileName_); !trust.trusted())
    emit(kWholeFile, Level::Error, "rechte", trustText(fileName_, trust));
  if (bytes_ == 0)
    emit(kWholeFile, Level::Error, "datei-leer",
         "Die Datei ist leer: der Lauf meldet \"Datei " + std::string(product::kScheduleFileName) +
             " existiert nicht.\" "
         "und l\x94scht sie.");
  else if (selectable_ == 0)
    emit(kWholeFile, Level::Warning, "keine-eintraege",
         "An keinem Wochentag wird ein Programm gestartet.");
  for (std::size_t i = 0; i < kDays; ++i) returns_[i] = days_[i]->finish();
  // The room kept for the longest line goes back: a later pass over the file
  // needs its own while this check's results are still shown.
  // Swapped out, not assigned: a string assigned an empty one keeps its room.
  splitter_ = LineSplitter();
  Outcomes().swap(outcomes_);
}

}  // namespace wochlauf::check
