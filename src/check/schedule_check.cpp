#include "check/schedule_check.h"

#include <algorithm>
#include <cstdio>

#include "check/text.h"
#include "launch/split_command.h"
#include "schedule/wait_number.h"

namespace wochlauf::check {
namespace {

std::string_view trimLeading(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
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

int codeIndex(std::string_view two) {
  const auto& codes = weekCodes();
  for (int i = 0; i < kDays; ++i)
    if (two == codes[static_cast<std::size_t>(i)]) return i;
  return -1;
}

// A tab between other characters joins two fields the user meant to keep
// apart; tabs at a field's ends change nothing the run does.
bool innerTab(std::string_view field) {
  const auto first = field.find_first_not_of('\t');
  if (first == std::string_view::npos) return false;
  const auto last = field.find_last_not_of('\t');
  return field.substr(first, last - first + 1).find('\t') != std::string_view::npos;
}

// A wait written as plain decimal digits with at most one point and an
// exponent, or in the &H / &O notations; anything else the run reads only in
// part ("10s" as 10, "1,5" as 1).
bool plainNumber(std::string_view field) {
  std::string text;
  for (char c : field)
    if (c != '\t' && c != '\r' && c != '\n') text += c;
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

std::string dayList(const std::vector<int>& days) {
  std::string out;
  for (int day : days) {
    if (!out.empty()) out += ", ";
    out += weekCodes()[static_cast<std::size_t>(day)];
  }
  return out;
}

std::string plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The day codes in a field, found as the run finds them: anywhere.
std::vector<int> codesIn(std::string_view field) {
  std::vector<int> days;
  for (int i = 0; i < kDays; ++i)
    if (field.find(weekCodes()[static_cast<std::size_t>(i)]) != std::string_view::npos)
      days.push_back(i);
  return days;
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
        if (lowered(two) == lowered(weekCodes()[static_cast<std::size_t>(i)])) day = i;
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

ScheduleCheck::ScheduleCheck(const std::string& startDirectory, FindingSink findings,
                             LineSink lines, std::string fileName)
    : findings_(std::move(findings)), lines_(std::move(lines)), fileName_(std::move(fileName)) {
  for (int i = 0; i < kDays; ++i)
    days_[static_cast<std::size_t>(i)] =
        std::make_unique<DayRun>(weekCodes()[static_cast<std::size_t>(i)], startDirectory);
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
    const auto special = std::find_if(bytes.begin(), bytes.end(),
                                      [](char c) { return c == '\0' || c == '\x1a'; });
    const std::size_t stop = special == bytes.end()
                                 ? std::string_view::npos
                                 : static_cast<std::size_t>(special - bytes.begin());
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
  while (splitter_.next(text) == LineSplitter::Next::Line) line(std::string(text));
}

void ScheduleCheck::line(std::string text) {
  const long number = ++lineCount_;
  if (number == 1 && head_.rfind("\xEF\xBB\xBF", 0) == 0) bom_ = true;
  if (nulsInLine_ > 0) {
    emit(number, Level::Note, "nul",
         plural(nulsInLine_, "NUL-Byte", "NUL-Bytes") +
             " in dieser Zeile; der Lauf laesst sie weg.");
    nulsInLine_ = 0;
  }
  const long feeds = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
  if (feeds > 0 && firstLfLine_ == 0) firstLfLine_ = number;
  linesWithCrLf_ += feeds + ((text.empty() || text.back() != '\n') ? 1 : 0);

  const std::string_view trimmed = trimLeading(text);
  const bool entryLine = !trimmed.empty() && trimmed.front() != ';';
  if (number == 1 && bom_) {
    const bool hidesComment =
        trimLeading(std::string_view(text).substr(3)).rfind(';', 0) == 0;
    emit(number, Level::Warning, "bom",
         std::string("Die Datei beginnt mit einer UTF-8-Kennung (Byte Order Mark): sie "
                     "gehoert fuer den Lauf zum ersten Feld") +
             (hidesComment ? ", die Zeile ist damit kein Kommentar mehr."
                           : ". Die Datei ohne Kennung speichern (ANSI bzw. Codepage 437)."));
  }

  Outcomes outcomes;
  for (std::size_t i = 0; i < kDays; ++i) outcomes[i] = days_[i]->feed(number, text);
  if (entryLine) {
    ++entryLines_;
    checkFields(number, text, outcomes);
  }
  if (lines_) lines_(number, text, entryLine, outcomes);
}

void ScheduleCheck::checkFields(long number, const std::string& text,
                                const Outcomes& outcomes) {
  const std::string_view line = trimLeading(text);
  const Step* step = nullptr;
  std::vector<int> stopDays;
  for (int i = 0; i < kDays; ++i) {
    const LineOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
    if (outcome.fate == LineFate::Step && step == nullptr) step = &outcome.step;
    if (outcome.fate == LineFate::Stop) stopDays.push_back(i);
  }
  if (step != nullptr || !stopDays.empty()) ++selectable_;

  const auto blank = line.find(' ');
  if (blank == std::string_view::npos) {
    emit(number, Level::Note, "kein-feld",
         "Eintragszeile ohne Leerzeichen nach dem Tagesfeld " + quoted(line) +
             ": der Lauf uebergeht sie an jedem Tag.");
    return;
  }
  const std::string_view dayField = line.substr(0, blank);
  const std::string_view afterDay = trimLeading(line.substr(blank + 1));
  const auto waitEnd = afterDay.find(' ');
  const std::string_view waitField = afterDay.substr(0, waitEnd);
  const std::string_view rest =
      waitEnd == std::string_view::npos ? std::string_view() : afterDay.substr(waitEnd + 1);
  const std::vector<int> days = codesIn(dayField);

  const bool tabInDay = innerTab(dayField);
  if (tabInDay || (!days.empty() && innerTab(waitField))) {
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
      if (days.empty())
        said += "; die Zeile gilt an keinem Tag.";
      else if (!(wait > 0.0f))
        said += "; die Zeile ist damit abgeschaltet.";
      else
        said += " und " + quoted(trimTrailing(trimLeading(rest))) + " als Kommando.";
    }
    emit(number, Level::Error, "tab", said);
  }

  if (days.empty()) {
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
  {
    std::string word;
    bool inWord = false;
    auto judge = [&] {
      if (word.empty()) return;
      bool onlyCodes = word.size() % 2 == 0;
      for (std::size_t at = 0; onlyCodes && at < word.size(); at += 2)
        onlyCodes = codeIndex(std::string_view(word).substr(at, 2)) >= 0;
      if (!onlyCodes && !codesIn(word).empty() && !inWord) {
        inWord = true;
        emit(number, Level::Note, "wort",
             "Tageskuerzel im Wort " + quoted(word) + ": die Zeile gilt an " +
                 dayList(days) + ".");
      }
      word.clear();
    };
    for (char c : dayField) {
      if (isLetter(c))
        word += c;
      else
        judge();
    }
    judge();
  }

  const float wait = readWaitNumber(waitField);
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

  if (!stopDays.empty()) {
    emit(number, Level::Error, "stopp",
         "Wartezeit " + quoted(waitField) + " ist laenger als 3600 Sekunden: an " +
             dayList(stopDays) + " endet der Lauf hier mit \"STOP\"; alle Zeilen ab Zeile " +
             std::to_string(number + 1) + " werden an " +
             (stopDays.size() == 1 ? "diesem Tag" : "diesen Tagen") + " nie erreicht.");
  }
  if (step == nullptr) {
    if (stopDays.empty()) {
      emit(number, Level::Note, "nie-erreicht",
           "Die Zeile gilt an " + dayList(days) + ", aber der Lauf endet an " +
               (days.size() == 1 ? "diesem Tag" : "diesen Tagen") +
               " schon vorher: sie wird nie erreicht.");
    }
    return;
  }

  for (const std::string& refusal : step->refusals) {
    emit(number, Level::Error, "zu-lang",
         "Der Lauf verweigert diesen Start: " + visible(refusal));
  }
  if (std::find(step->commands.begin(), step->commands.end(), "") != step->commands.end())
    emit(number, Level::Warning, "leer",
         "Leeres Kommando: der Lauf oeffnet hier einen interaktiven Kommandointerpreter "
         "und wartet, bis jemand ihn mit \"exit\" verlaesst.");
  const std::string& command = step->commandText;
  if (command.find(".bat") == std::string::npos &&
      lowered(command).find(".bat") != std::string::npos)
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
    Outcomes outcomes;
    for (std::size_t i = 0; i < kDays; ++i) outcomes[i] = days_[i]->feed(1, "");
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
  if (bytes_ == 0)
    emit(0, Level::Error, "datei-leer",
         "Die Datei ist leer: der Lauf meldet \"Datei WOCHLAUF.PRG existiert nicht.\" "
         "und loescht sie.");
  else if (selectable_ == 0)
    emit(0, Level::Warning, "keine-eintraege",
         "An keinem Wochentag wird ein Programm gestartet.");
  for (std::size_t i = 0; i < kDays; ++i) returns_[i] = days_[i]->finish();
}

}  // namespace wochlauf::check
