#include "log/log_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace wochlauf::log_format {
namespace {

using namespace marks;

// The most digits a reader takes for an entry's number.
constexpr std::size_t kMostCountDigits = 9;
constexpr std::string_view kDateShape = "0000-00-00";
static_assert(kDateShape.size() == kDateSize);

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!isDigit(c)) return false;
  return true;
}

std::string gapped(std::string_view text) {
  std::string out(1, kGap);
  out += text;
  return out;
}

}  // namespace

std::string stamp(std::string_view date, std::string_view time) {
  std::string out(date);
  out += kGap;
  out += time;
  return out;
}

std::string startText(std::string_view version) {
  return gapped(kStartWord) + kGap + std::string(version);
}

std::string fieldText(std::string_view field) { return gapped(field); }

std::string dayText(std::string_view code, std::string_view year, std::string_view month,
                    std::string_view day) {
  return gapped(code) + kGap + std::string(year) + "-" + std::string(month) + "-" +
         std::string(day);
}

std::string formatCount(long count) {
  std::string digitText = std::to_string(count);
  if (digitText.size() > kCountColumns) return kWideCount + digitText;
  return std::string(kCountColumns - digitText.size(), ' ') + digitText;
}

// The command may be giant: its room is taken once, not grown piece by piece.
std::string entryText(long count, std::string_view command, std::string_view answer) {
  const std::string head = gapped(formatCount(count));
  std::string text;
  text.reserve(head.size() + 3 + command.size() + answer.size());
  text += head;
  text += kGap;
  text += kCommandMark;
  text += command;
  text += kCommandMark;
  text += answer;
  return text;
}

namespace {

// entryNumberOf() of a count wider than its columns.
std::optional<long> wideEntryNumberIn(std::string_view text) {
  if (text.size() < 2 + kCountColumns || text[0] != kGap || text[1] != kWideCount)
    return std::nullopt;
  const std::size_t after = text.find(kGap, 2);
  if (after == std::string_view::npos) return std::nullopt;
  const std::string_view count = text.substr(2, after - 2);
  if (!digits(count) || count.size() > kMostCountDigits) return std::nullopt;
  if (text.size() < after + 2 || text[after + 1] != kCommandMark) return std::nullopt;
  // A mark after the first: the last one is the command's or the answer's,
  // so it is looked for from the end.
  if (text.rfind(kCommandMark) == after + 1) return std::nullopt;
  long number = 0;
  std::from_chars(count.data(), count.data() + count.size(), number);
  return number;
}

// The number of an entry line's text as a plain number, kNoEntry for any
// other text: the reader asks it of every entry line, and an optional handed
// back costs it more than the look.
constexpr long kNoEntry = -1;
long entryNumberOf(std::string_view text) {
  if (text.size() < 2 + kCountColumns || text[0] != kGap) return kNoEntry;
  if (text[1] == kWideCount) return wideEntryNumberIn(text).value_or(kNoEntry);
  // The count stands right-aligned in its columns, blanks before it: the
  // three are told apart without a loop.
  static_assert(kCountColumns == 3);
  constexpr std::size_t after = 1 + kCountColumns;
  const char first = text[1], second = text[2], third = text[3];
  if (!isDigit(third)) return kNoEntry;
  long number = third - '0';
  if (isDigit(first) && isDigit(second))
    number += 100 * (first - '0') + 10 * (second - '0');
  else if (first == ' ' && isDigit(second))
    number += 10 * (second - '0');
  else if (first != ' ' || second != ' ')
    return kNoEntry;
  if (text.size() < after + 2 || text[after] != kGap || text[after + 1] != kCommandMark)
    return kNoEntry;
  // A mark after the first: the last one is the command's or the answer's,
  // so it is looked for from the end.
  if (text.rfind(kCommandMark) == after + 1) return kNoEntry;
  return number;
}

}  // namespace

TextKind countKindOf(std::string_view text) {
  if (isNoneSelectedText(text)) return {TextKind::kNoneSelected};
  if (const long entry = entryNumberOf(text); entry != kNoEntry) return {TextKind::kEntry, entry};
  return {};
}

std::optional<long> entryNumberIn(std::string_view text) {
  const long number = entryNumberOf(text);
  if (number == kNoEntry) return std::nullopt;
  return number;
}

LineKind kindOfLine(std::string_view line) {
  if (!beginsWithStamp(line)) return {};
  return {true, kindOfText(line.substr(kStampSize))};
}

std::string noneSelectedText() { return gapped(formatCount(0)); }
std::string endText() { return gapped(kEndWord); }

}  // namespace wochlauf::log_format
