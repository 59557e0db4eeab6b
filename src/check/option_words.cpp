#include "check/option_words.h"

#include <set>
#include <string_view>

#include "check/schedule_check.h"
#include "check/text.h"
#include "host/ascii.h"

namespace wochlauf::check {
namespace {

constexpr OptionWord kOptions[] = {
    {"--tag", Takes::ValueAfterEquals}, {"--protokoll", Takes::ValueAfterEquals},
    {"--woche", Takes::Nothing},        {"--json", Takes::Nothing},
    {"--ohne-system", Takes::Nothing},  {"--seit", Takes::Value},
    {"--format", Takes::Value},
};

bool digitsAt(std::string_view text, std::initializer_list<std::size_t> places) {
  for (std::size_t place : places)
    if (!isAsciiDigit(text[place])) return false;
  return true;
}

// Written like a date, valid or not: the value then was meant, and what is
// wrong with the date is said once it is given with "=".
bool shapedLikeADate(std::string_view word) {
  if (word.size() != 10) return false;
  if (word[4] == '-' && word[7] == '-') return digitsAt(word, {0, 1, 2, 3, 5, 6, 8, 9});
  if (word[2] == '.' && word[5] == '.') return digitsAt(word, {0, 1, 3, 4, 6, 7, 8, 9});
  return false;
}

// The day code `word` names in any case, as the schedule writes it.
std::optional<std::string> dayCodeInAnyCase(std::string_view word) {
  for (const std::string& code : weekCodes())
    if (lowerAscii(word) == lowerAscii(code)) return code;
  return std::nullopt;
}

bool endsInLog(std::string_view word) {
  return word.size() > 4 && lowerAscii(word.substr(word.size() - 4)) == ".log";
}

// The value meant by the word after an optional value's option, where it
// surely was one: a day or a date after --tag (a day in the schedule's
// spelling), a log file after --protokoll. Any other word stays the file
// ("--tag WOCHLAUF.PRG").
std::optional<std::string> meantAsValue(std::string_view option, std::string_view next) {
  if (next.rfind('-', 0) == 0) return std::nullopt;  // an option of its own
  if (option == "--tag") {
    if (auto code = dayCodeInAnyCase(next)) return code;
    if (shapedLikeADate(next)) return std::string(next);
  } else if (endsInLog(next)) {
    return std::string(next);
  }
  return std::nullopt;
}

std::optional<std::string> faultOfValue(const OptionWord& option, std::string_view value) {
  if (option.takes == Takes::Nothing)
    return std::string(option.name) + "=" + shown(value) + ": " + std::string(option.name) +
           " nimmt keinen Wert an";
  if (!value.empty()) return std::nullopt;
  std::string fault = std::string(option.name) + "=: der Wert fehlt";
  if (option.takes == Takes::ValueAfterEquals)
    fault += "; ohne Wert steht " + std::string(option.name) + " allein";
  return fault;
}

}  // namespace

std::span<const OptionWord> checkerOptions() { return kOptions; }

const OptionWord* optionNamed(std::string_view name) {
  for (const OptionWord& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

std::optional<std::string> optionWordsFault(const std::vector<std::string>& args) {
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    const std::string_view word = args[i];
    const std::size_t equals = word.find('=');
    const OptionWord* option = optionNamed(word.substr(0, equals));
    if (option == nullptr) continue;  // not an option, or one the parser refuses
    if (!seen.insert(option->name).second)
      return std::string(option->name) + " steht mehr als einmal auf der Befehlszeile";
    if (equals != std::string_view::npos) {
      if (auto fault = faultOfValue(*option, word.substr(equals + 1))) return fault;
      continue;
    }
    if (i + 1 == args.size()) continue;
    const std::string& next = args[i + 1];
    if (option->takes == Takes::Value && next.rfind('-', 0) != 0) ++i;  // its value
    if (option->takes != Takes::ValueAfterEquals) continue;
    if (const std::optional<std::string> meant = meantAsValue(option->name, next))
      return std::string(option->name) + " " + shown(next) + ": meinten Sie " +
             std::string(option->name) + "=" + shown(*meant) +
             "? Ein Wert steht mit = an der Option, ein Wort nach einem Leerzeichen ist die "
             "Datei.";
  }
  return std::nullopt;
}

bool optionWordsAskForJson(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "--json" || args[i] == "--format=json") return true;
    if (args[i] == "--format" && i + 1 < args.size() && args[i + 1] == "json") return true;
  }
  return false;
}

}  // namespace wochlauf::check
