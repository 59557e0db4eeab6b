#include "check/schedule_check.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "check/text.h"
#include "launch/split_command.h"
#include "schedule/wait_number.h"

namespace wochlauf::check {
namespace {

// The fields of a line are a few bytes long: plain loops beat library scans.
std::string_view trimLeading(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  return text.substr(first);
}

std::size_t findBlank(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at)
    if (text[at] == ' ') return at;
  return std::string_view::npos;
}

std::string_view trimTrailing(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

// The weekdays a field names, Monday as bit 0.
using DayMask = unsigned;

// The run's day codes, and for every pair of bytes the code it spells, made
// once: every entry line is looked at through them. The codes are two
// letters, as the run's quick day test takes them.
struct CodeTable {
  std::array<std::string_view, kDays> codes;
  std::vector<std::uint8_t> byPair;  // 1 + the day's index, 0 for none
};

std::size_t pairOf(char first, char second) {
  return static_cast<std::size_t>(static_cast<unsigned char>(first)) << 8 |
         static_cast<unsigned char>(second);
}

const CodeTable& codeTable() {
  static const CodeTable table = [] {
    CodeTable made;
    made.byPair.assign(std::size_t{1} << 16, 0);
    for (std::size_t i = 0; i < kDays; ++i) {
      made.codes[i] = weekCodes()[i];
      if (made.codes[i].size() == 2)
        made.byPair[pairOf(made.codes[i][0], made.codes[i][1])] = static_cast<std::uint8_t>(i + 1);
    }
    return made;
  }();
  return table;
}

int codeIndex(std::string_view two) {
  if (two.size() != 2) return -1;
  return codeTable().byPair[pairOf(two[0], two[1])] - 1;
}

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

// A wait written as plain decimal digits with at most one point and an
// exponent, or in the &H / &O notations; anything else the run reads only in
// part ("10s" as 10, "1,5" as 1).
bool plainNumberText(std::string_view text);

bool ignorable(char c) { return c == '\t' || c == '\r' || c == '\n'; }

bool plainNumber(std::string_view field) {
  if (std::none_of(field.begin(), field.end(), ignorable)) return plainNumberText(field);
  std::string kept;
  for (char c : field)
    if (!ignorable(c)) kept += c;
  return plainNumberText(kept);
}

// The same, for a field without tabs and line ends.
bool plainNumberText(std::string_view text) {
  if (!text.empty() && text.front() == '&') return true;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= '0' && text[at] <= '9') {
      ++digits;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (at < text.size() && (lower(text[at]) == 'e' || lower(text[at]) == 'd')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponentStart = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == exponentStart) return false;
  }
  return at == text.size();
}

std::string quoted(std::string_view text) { return "\"" + visible(text) + "\""; }

std::string dayList(DayMask days) {
  std::string out;
  for (std::size_t day = 0; day < kDays; ++day) {
    if ((days & (1u << day)) == 0) continue;
    if (!out.empty()) out += ", ";
    out += weekCodes()[day];
  }
  return out;
}

std::string plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The day codes in a field, found as the run finds them: anywhere.
DayMask codesIn(std::string_view field) {
  const std::vector<std::uint8_t>& byPair = codeTable().byPair;
  DayMask days = 0;
  for (std::size_t at = 0; at + 1 < field.size(); ++at) {
    const unsigned code = byPair[pairOf(field[at], field[at + 1])];
    if (code != 0) days |= 1u << (code - 1);
  }
  return days;
}

// A word made of day codes only ("MoDiMi") names its days plainly.
bool onlyCodes(std::string_view word) {
  if (word.size() % 2 != 0) return false;
  for (std::size_t at = 0; at < word.size(); at += 2)
    if (codeIndex(word.substr(at, 2)) < 0) return false;
  return true;
}

// "bat" in any letter case after a point.
bool batInAnyCase(std::string_view text) {
  for (std::size_t at = text.find('.'); at != std::string_view::npos && at + 4 <= text.size();
       at = text.find('.', at + 1))
    if (lower(text[at + 1]) == 'b' && lower(text[at + 2]) == 'a' && lower(text[at + 3]) == 't')
      return true;
  return false;
}

// English day abbreviations a user may write instead.
int englishDay(std::string_view two) {
  static const char* const kEnglish[kDays] = {"mo", "tu", "we", "th", "fr", "sa", "su"};
  const std::string low = lowered(two);
  for (int i = 0; i < kDays; ++i)
    if (low == kEnglish[i]) return i;
  return -1;
}

// The codes that the field holds in another letter case or in English.
std::vector<int> meantDays(std::string_view field) {
  std::vector<int> days;
  std::string letters;
  auto take = [&] {
    for (std::size_t at = 0; at + 2 <= letters.size(); at += 2) {
      const std::string_view two = std::string_view(letters).substr(at, 2);
      int day = -1;
      for (int i = 0; i < kDays; ++i)
        if (lowered(two) == lowered(codeTable().codes[static_cast<std::size_t>(i)])) day = i;
      if (day < 0) day = englishDay(two);
      if (day >= 0 && std::find(days.begin(), days.end(), day) == days.end())
        days.push_back(day);
    }
    letters.clear();
  };
  for (char c : field) {
    if (isLetter(c))
      letters += c;
    else
      take();
  }
  take();
  std::sort(days.begin(), days.end());
  return days;
}

std::string joinedCodes(const std::vector<int>& days) {
  std::string out;
  for (int day : days) out += weekCodes()[static_cast<std::size_t>(day)];
  return out;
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

}  // namespace

std::string levelText(Level level) {
  switch (level) {
    case Level::Error: return "Fehler";
    case Level::Warning: return "Warnung";
    case Level::Note: break;
  }
  return "Hinweis";
}

std::string levelKey(Level level) {
  switch (level) {
    case Level::Error: return "fehler";
    case Level::Warning: return "warnung";
    case Level::Note: break;
  }
  return "hinweis";
}

const std::array<WeekdayCode, kDays>& weekCodes() {
  static const std::array<WeekdayCode, kDays> codes = [] {
    std::array<WeekdayCode, kDays> all;
    for (unsigned i = 0; i < kDays; ++i) all[i] = weekdayCodeFor(i + 1);
    return all;
  }();
  return codes;
}

ScheduleCheck::ScheduleCheck(const std::string& startDirectory, FileView& files,
                             FindingSink findings, LineSink lines, std::string fileName)
    : files_(files),
      findings_(std::move(findings)),
      lines_(std::move(lines)),
      fileName_(std::move(fileName)) {
  for (int i = 0; i < kDays; ++i)
    days_[static_cast<std::size_t>(i)] =
        std::make_unique<DayRun>(weekCodes()[static_cast<std::size_t>(i)], startDirectory, files);
}

ScheduleCheck::~ScheduleCheck() = default;

void ScheduleCheck::emit(long line, Level level, const char* kind, std::string text) {
  ++counts_[static_cast<std::size_t>(level)];
  if (findings_) findings_(Finding{line, level, kind, std::move(text)});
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
      markLine_ = lineCount_ + 1;
      splitter_.feed(bytes.substr(stop, 1));
      takeLines();
    }
    bytes.remove_prefix(stop + 1);
  }
}

void ScheduleCheck::takeLines() {
  std::string_view text;
  while (splitter_.next(text) == LineSplitter::Next::Line) line(text);
}

void ScheduleCheck::line(std::string_view text) {
  const long number = ++lineCount_;
  if (number == 1 && head_.rfind("\xEF\xBB\xBF", 0) == 0) bom_ = true;
  if (nulsInLine_ > 0) {
    emit(number, Level::Note, "nul",
         plural(nulsInLine_, "NUL-Byte", "NUL-Bytes") +
             " in dieser Zeile; der Lauf laesst sie weg.");
    nulsInLine_ = 0;
  }
  // A line feed is rare: the library's scan settles most lines.
  const long feeds = text.find('\n') == std::string_view::npos
                         ? 0
                         : static_cast<long>(std::count(text.begin(), text.end(), '\n'));
  if (feeds > 0 && firstLfLine_ == 0) firstLfLine_ = number;
  linesWithCrLf_ += feeds + ((text.empty() || text.back() != '\n') ? 1 : 0);

  const std::string_view trimmed = trimLeading(text);
  const bool entryLine = !trimmed.empty() && trimmed.front() != ';';
  if (number == 1 && bom_) {
    const bool hidesComment = trimLeading(text.substr(3)).rfind(';', 0) == 0;
    emit(number, Level::Warning, "bom",
         std::string("Die Datei beginnt mit einer UTF-8-Kennung (Byte Order Mark): sie "
                     "gehoert fuer den Lauf zum ersten Feld") +
             (hidesComment ? ", die Zeile ist damit kein Kommentar mehr."
                           : ". Die Datei ohne Kennung speichern (ANSI bzw. Codepage 437)."));
  }

  const Step* step = nullptr;  // the first day's step, if any
  unsigned stopDays = 0;
  for (std::size_t i = 0; i < kDays; ++i) {
    LineOutcome& outcome = outcomes_[i];
    days_[i]->feed(number, text, outcome);
    if (outcome.fate == LineFate::Step) {
      if (step == nullptr) step = &outcome.step;
    } else if (outcome.fate == LineFate::Stop) {
      stopDays |= 1u << i;
    }
  }
  if (entryLine) {
    ++entryLines_;
    checkFields(number, text, step, stopDays);
  }
  if (lines_) {
    lineText_.assign(text);
    lines_(number, lineText_, entryLine, outcomes_);
  }
}

void ScheduleCheck::checkFields(long number, std::string_view text, const Step* step,
                                unsigned stopDays) {
  const std::string_view line = trimLeading(text);
  if (step != nullptr || stopDays != 0) ++selectable_;

  const auto blank = findBlank(line);
  if (blank == std::string_view::npos) {
    emit(number, Level::Note, "kein-feld",
         "Eintragszeile ohne Leerzeichen nach dem Tagesfeld " + quoted(line) +
             ": der Lauf uebergeht sie an jedem Tag.");
    return;
  }
  const std::string_view dayField = line.substr(0, blank);
  const std::string_view afterDay = trimLeading(line.substr(blank + 1));
  const auto waitEnd = findBlank(afterDay);
  const std::string_view waitField = afterDay.substr(0, waitEnd);
  const std::string_view rest =
      waitEnd == std::string_view::npos ? std::string_view() : afterDay.substr(waitEnd + 1);
  const DayMask days = codesIn(dayField);

  const bool tabInDay = innerTab(dayField);
  if (tabInDay || (days != 0 && innerTab(waitField))) {
    const bool inDay = tabInDay;
    std::string said = std::string("Tabulator im ") + (inDay ? "Tagesfeld" : "Wartefeld") +
                       " (nur das Leerzeichen trennt die Felder): der Lauf nimmt " +
                       quoted(dayField) + " als Tage, " + quoted(waitField) +
                       " als Wartezeit";
    if (step != nullptr) {
      said += " (" + decimal(static_cast<double>(step->wait)) + " s) und startet " +
              quoted(step->commandText) + ".";
    } else {
      const float wait = readWaitNumber(waitField);
      said += " (" + decimal(static_cast<double>(wait)) + " s)";
      if (days == 0)
        said += "; die Zeile gilt an keinem Tag.";
      else if (!(wait > 0.0f))
        said += "; die Zeile ist damit abgeschaltet.";
      else
        said += " und " + quoted(trimTrailing(trimLeading(rest))) + " als Kommando.";
    }
    emit(number, Level::Error, "tab", said);
  }

  if (days == 0) {
    const std::vector<int> meant = meantDays(dayField);
    std::string said = "Tagesfeld " + quoted(dayField) +
                       " enthaelt kein Tageskuerzel (Mo Di Mi Do Fr Sa So, genau so "
                       "geschrieben): die Zeile gilt an keinem Tag.";
    if (!meant.empty())
      said += " Gemeint ist wohl " + quoted(joinedCodes(meant)) + ".";
    else if (lowered(dayField) == "alle" || dayField == "*")
      said += " Fuer jeden Tag: \"MoDiMiDoFrSaSo\".";
    emit(number, Level::Warning, "kein-tag", said);
    return;
  }

  // "Mo-Fr": the run looks for codes, not for ranges.
  for (std::size_t at = 2; at + 3 <= dayField.size(); ++at) {
    if (dayField[at] != '-') continue;
    const int from = codeIndex(dayField.substr(at - 2, 2));
    const int to = codeIndex(dayField.substr(at + 1, 2));
    if (from < 0 || to < 0 || to <= from) continue;
    std::vector<int> range;
    for (int day = from; day <= to; ++day) range.push_back(day);
    emit(number, Level::Warning, "bereich",
         "Tagesfeld " + quoted(dayField) + " ist kein Bereich: die Zeile gilt nur an " +
             dayList(days) + ". Fuer alle Tage dazwischen: " + quoted(joinedCodes(range)) +
             ".");
    break;
  }

  // A code inside a word ("Montag", "Sonnabend") counts as that day.
  for (std::size_t at = 0; at < dayField.size();) {
    if (!isLetter(dayField[at])) {
      ++at;
      continue;
    }
    const std::size_t from = at;
    while (at < dayField.size() && isLetter(dayField[at])) ++at;
    const std::string_view word = dayField.substr(from, at - from);
    if (!onlyCodes(word) && codesIn(word) != 0) {
      emit(number, Level::Note, "wort",
           "Tageskuerzel im Wort " + quoted(word) + ": die Zeile gilt an " + dayList(days) +
               ".");
      break;
    }
  }

  // A selected line's wait is what the run read from this very field.
  const float wait = step != nullptr ? step->wait : readWaitNumber(waitField);
  if (!(wait > 0.0f)) {
    emit(number, Level::Note, "aus",
         "Wartezeit " + quoted(waitField) + " ergibt " + decimal(static_cast<double>(wait)) +
             ": die Zeile ist abgeschaltet und startet an keinem Tag.");
    return;
  }
  if (!plainNumber(waitField) && !innerTab(waitField))
    emit(number, Level::Note, "zahl",
         "Wartezeit " + quoted(waitField) + " liest der Lauf nur bis zum ersten Zeichen, "
         "das nicht zur Zahl passt: " + decimal(static_cast<double>(wait)) +
             " s (Dezimalzeichen ist der Punkt).");
  if (waitEnd == std::string_view::npos)
    emit(number, Level::Note, "kein-feld",
         "Kein Leerzeichen nach der Wartezeit " + quoted(waitField) +
             ": der Lauf nimmt ein leeres Kommando.");

  if (stopDays != 0) {
    emit(number, Level::Error, "stopp",
         "Wartezeit " + quoted(waitField) + " ist laenger als 3600 Sekunden: an " +
             dayList(stopDays) + " endet der Lauf hier mit \"STOP\"; alle Zeilen ab Zeile " +
             std::to_string(number + 1) + " werden an " +
             (std::popcount(stopDays) == 1 ? "diesem Tag" : "diesen Tagen") + " nie erreicht.");
  }
  if (step == nullptr) {
    if (stopDays == 0) {
      emit(number, Level::Note, "nie-erreicht",
           "Die Zeile gilt an " + dayList(days) + ", aber der Lauf endet an " +
               (std::popcount(days) == 1 ? "diesem Tag" : "diesen Tagen") +
               " schon vorher: sie wird nie erreicht.");
    }
    return;
  }

  for (const std::string& refusal : step->refusals) {
    emit(number, Level::Error, "zu-lang",
         "Der Lauf verweigert diesen Start: " + visible(refusal));
  }
  if (std::any_of(step->commands.begin(), step->commands.end(),
                  [](const std::string& handed) { return handed.empty(); }))
    emit(number, Level::Warning, "leer",
         "Leeres Kommando: der Lauf oeffnet hier einen interaktiven Kommandointerpreter "
         "und wartet, bis jemand ihn mit \"exit\" verlaesst.");
  const std::string& command = step->commandText;
  if (command.find(".bat") == std::string::npos && batInAnyCase(command))
    emit(number, Level::Warning, "bat-gross",
         "Batchdatei in " + quoted(command) +
             " nicht in Kleinbuchstaben \".bat\" geschrieben: der Lauf startet sie ohne "
             "\"call\".");
  if (step->directoryMode &&
      splitDirectoryModeCommand(command).programPart.find('\\') == std::string::npos) {
    std::string handed;
    for (const std::string& c : step->commands) handed += (handed.empty() ? "" : ", ") + quoted(c);
    emit(number, Level::Warning, "plus-ohne-pfad",
         "\"+\"-Kommando ohne Backslash im Programmpfad: kein Wechsel in ein eigenes "
         "Verzeichnis; der Lauf uebergibt " +
             (handed.empty() ? std::string("nichts") : handed) + ".");
  }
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
  if (firstLfLine_ != 0)
    emit(firstLfLine_, Level::Error, "nur-lf",
         "Zeilenvorschub (LF) ohne Wagenruecklauf (CR): der Lauf liest die Datei als " +
             plural(lineCount_, "Zeile", "Zeilen") + ", mit CR LF waeren es " +
             std::to_string(linesWithCrLf_) +
             ". Umwandeln: unix2dos " + fileName_ + ", oder im Editor mit Zeilenende CR LF "
             "(Windows) speichern.");
  if (markSeen_ && bytesAfterMark_ > 0)
    emit(markLine_, Level::Note, "ende-zeichen",
         "Dateiende-Zeichen (^Z) vor dem Ende der Datei: die " +
             std::to_string(bytesAfterMark_) + " Byte(s) danach liest der Lauf nie.");
  // The run refuses a schedule that others can change before it reads a line.
  if (const FileTrust trust = files_.trustworthy(fileName_); !trust.trusted())
    emit(0, Level::Error, "rechte",
         untrustedText(fileName_, trust) + ". Abhilfe: " + trustRemedy(fileName_, trust));
  if (bytes_ == 0)
    emit(0, Level::Error, "datei-leer",
         "Die Datei ist leer: der Lauf meldet \"Datei " + std::string(product::kScheduleFileName) +
             " existiert nicht.\" "
         "und loescht sie.");
  else if (selectable_ == 0)
    emit(0, Level::Warning, "keine-eintraege",
         "An keinem Wochentag wird ein Programm gestartet.");
  for (std::size_t i = 0; i < kDays; ++i) returns_[i] = days_[i]->finish();
}

}  // namespace wochlauf::check
