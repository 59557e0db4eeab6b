#include "check/schedule_check.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "check/day_field.h"
#include "check/line_bytes.h"
#include "check/machine_check.h"
#include "check/misread_bytes.h"
#include "check/plain_lines.h"
#include "check/text.h"
#include "schedule/select_entry.h"

namespace wochlauf::check {
namespace {

std::string plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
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
      notPairs_(codesThatAreNoPairs()),
      byPair_(codesByPair()) {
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
  if (!lane_) fullPathOnly();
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
  // between them are cut into lines in one piece.
  while (!bytes.empty()) {
    if (markSeen_) {
      bytesAfterMark_ += bytes.size();
      return;
    }
    const std::size_t stop = firstSpecial(bytes);
    cutLines(bytes.substr(0, stop));
    if (stop == std::string_view::npos) return;
    if (bytes[stop] == '\0') {
      ++nulsInLine_;
    } else {
      markSeen_ = true;
      mark_.line = lineCount_ + 1;
      splitter_.feed(bytes.substr(stop, 1));
      takeLines();
      // Every byte before the mark has been cut into lines now.
      mark_.editorLine = 1 + static_cast<long>(feedsInLines_ + pairedLineFeeds());
    }
    bytes.remove_prefix(stop + 1);
  }
}

// The plain lines go by the lane; any other line, and a line the splitter
// has begun, goes to the splitter up to the next line end it may see, after
// which the lane can take over again.
void ScheduleCheck::cutLines(std::string_view bytes) {
  while (!bytes.empty()) {
    if (lane_ && nulsInLine_ == 0 && splitter_.atLineStart()) {
      static const PlainLook look = hasWidePlainLook() ? PlainLook::kWide : PlainLook::kNarrow;
      bytes.remove_prefix(takePlainLines(
          bytes, [this](std::string_view text, bool others, bool paired) {
            plainLine(text, others, paired);
          },
          look));
      if (bytes.empty()) return;
    }
    std::size_t piece = bytes.size();
    if (lane_) {
      if (const void* cr = std::memchr(bytes.data(), '\r', bytes.size())) {
        piece = static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data()) + 1;
        if (piece < bytes.size() && bytes[piece] == '\n') ++piece;
      }
    }
    splitter_.feed(bytes.substr(0, piece));
    takeLines();
    bytes.remove_prefix(piece);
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
  outcomesOfLine(looked);
  for (DayMask left = looked; left != 0; left &= left - 1)
    feedDay(days, static_cast<std::size_t>(std::countr_zero(left)), number, text);
  return days;
}

void ScheduleCheck::passOver(unsigned days) {
  for (DayMask left = days; left != 0; left &= left - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(left));
    days_[i]->passOver(outcomes_[i]);
  }
}

[[gnu::always_inline]] inline void ScheduleCheck::feedDay(DaysOfLine& days, std::size_t i,
                                                          long number, std::string_view text) {
  LineOutcome& outcome = outcomes_[i];
  // A code that is no pair is not found by codesIn(): its run looks itself.
  if ((notPairs_ & (1u << i)) != 0)
    days_[i]->feed(number, text, outcome);
  else
    days_[i]->feedNamed(number, text, outcome);
  noteFate(days, i);
}

[[gnu::always_inline]] inline void ScheduleCheck::noteFate(DaysOfLine& days, std::size_t i) {
  const LineOutcome& outcome = outcomes_[i];
  if (outcome.fate == LineFate::Step) {
    if (days.step == nullptr) {
      days.step = &outcome.step;
      days.command = &days_[i]->commandOf(outcome.step);
    }
    days.missing = days.missing || outcome.step.missing.missing != MachineAnswer::Missing::Nothing;
  } else if (outcome.fate == LineFate::Stop) {
    days.stopDays |= 1u << i;
  } else {
    return;
  }
  if (days.reading == nullptr) days.reading = &days_[i]->lastReading();
}

void ScheduleCheck::line(std::string_view text) {
  const long number = ++lineCount_;
  editorLine_ = 1 + static_cast<long>(feedsInLines_ + pairedLineFeeds());
  if (onlyDay_ >= 0) return followedLine(number, text);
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
  lineBody(number, text, kinds);
}

// A line of the lane: no NUL and no LF in it, so only its bytes' kinds are
// left to find, and only when it holds one of them at all.
[[gnu::always_inline]] inline void ScheduleCheck::plainLine(std::string_view text, bool others,
                                                            bool pairedLineFeed) {
  const long number = ++lineCount_;
  editorLine_ = 1 + static_cast<long>(feedsInLines_ + pairedLineFeeds());
  lanePairs_ += pairedLineFeed ? 1 : 0;
  if (onlyDay_ >= 0) return followedLine(number, text);
  if (!others && plainEntry(number, text)) return;
  lineBody(number, text, others ? byteKindsIn(text) : 0u);
}

// The lane's shortcut of lineBody() for the usual entry line: a day field of
// one two-letter code, and no byte any check looks for. What lineBody()
// would find out about such a line is known beforehand: it is an entry line
// without leading blanks, it names that one day (every code being a pair),
// only that day's run looks at it, and it is not the first line with a byte
// order mark, whose bytes are no ASCII. Any other line goes to lineBody().
[[gnu::always_inline]] inline bool ScheduleCheck::plainEntry(long number, std::string_view text) {
  if (text.size() < 3 || text[2] != ' ' || notPairs_ != 0) return false;
  const unsigned code = byPair_[static_cast<std::size_t>(static_cast<unsigned char>(text[0])) << 8 |
                                static_cast<unsigned char>(text[1])];
  if (code == 0) return false;
  const std::size_t day = code - 1;
  const DayMask named = 1u << day;
  // The other runs' outcomes are brought up to date only for a reader of
  // them all: until a run takes a line again, passing it over later says
  // what passing it over now would.
  lookedBefore_ |= named;
  // The usual outcome, a plain step with nothing missing, is what
  // entryChecks() would count and let pass without a finding. A step's run
  // did not stop here, and its day field is the code the line begins with.
  // The run tells it where its step is still at hand, and what else the
  // rest needs is found again from the line: only the line is kept across
  // the call.
  if (!days_[day]->feedNamedPlain(number, text, outcomes_[day])) [[unlikely]] {
    unusualEntry(text);
    return true;
  }
  ++entryLines_;
  ++selectable_;
  if (lines_) [[unlikely]] {
    outcomesOfLine(1u << codeIndex(text.substr(0, 2)));
    lines_(lineCount_, text, true, outcomes_);
  }
  return true;
}

// The rest of plainEntry(), out of the usual line's way.
[[gnu::noinline]] void ScheduleCheck::unusualEntry(std::string_view text) {
  const long number = lineCount_;
  const auto day = static_cast<std::size_t>(codeIndex(text.substr(0, 2)));
  const DayMask named = 1u << day;
  outcomesOfLine(named);
  DaysOfLine days;
  days.named = named;
  noteFate(days, day);
  entryChecks(text, 0, days);
  if (lines_) lines_(number, text, true, outcomes_);
}

void ScheduleCheck::outcomesOfLine(unsigned looked) {
  passOver(lookedBefore_ & ~looked);
  lookedBefore_ = looked;
}

[[gnu::always_inline]] inline void ScheduleCheck::entryChecks(std::string_view line,
                                                              unsigned kinds,
                                                              const DaysOfLine& days) {
  ++entryLines_;
  if (days.step != nullptr || days.stopDays != 0) ++selectable_;
  if (!plainFields(kinds, days)) checkFields(line, kinds, days);
  if (days.missing)
    for (MachineFinding& found : machineFindings(outcomes_))
      emit(here(), found.level, found.kind, std::move(found.text));
}

void ScheduleCheck::lineBody(long number, std::string_view text, unsigned kinds) {
  if (number == 1 && head_.rfind("\xEF\xBB\xBF", 0) == 0) bom_ = true;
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
  if (entryLine) entryChecks(trimmed, kinds, days);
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
