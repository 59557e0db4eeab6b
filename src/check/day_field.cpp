#include "check/day_field.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "check/schedule_check.h"
#include "host/ascii.h"

namespace wochlauf::check {
namespace {

// The run's day codes, and for every pair of bytes the code it spells, made
// once: every entry line is looked at through them. The codes are two
// letters, as the run's quick day test takes them.
struct CodeTable {
  std::array<std::string_view, kDays> codes;
  std::vector<std::uint8_t> byPair;  // 1 + the day's index, 0 for none
  unsigned notPairs = 0;  // the days whose code is no pair, Monday as bit 0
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
      else
        made.notPairs |= 1u << i;
    }
    return made;
  }();
  return table;
}

// English day abbreviations a user may write instead.
int englishDay(std::string_view two) {
  static const char* const kEnglish[kDays] = {"mo", "tu", "we", "th", "fr", "sa", "su"};
  const std::string low = lowerAscii(two);
  for (int i = 0; i < kDays; ++i)
    if (low == kEnglish[i]) return i;
  return -1;
}

}  // namespace

DayMask codesIn(std::string_view field) {
  // Looked up once: every entry line's field comes here.
  static const std::uint8_t* const byPair = codeTable().byPair.data();
  DayMask days = 0;
  for (std::size_t at = 0; at + 1 < field.size(); ++at) {
    const unsigned code = byPair[pairOf(field[at], field[at + 1])];
    if (code != 0) days |= 1u << (code - 1);
  }
  return days;
}

const std::uint8_t* codesByPair() { return codeTable().byPair.data(); }

DayMask codesThatAreNoPairs() { return codeTable().notPairs; }

int codeIndex(std::string_view two) {
  if (two.size() != 2) return -1;
  return codeTable().byPair[pairOf(two[0], two[1])] - 1;
}

bool onlyCodes(std::string_view word) {
  if (word.size() % 2 != 0) return false;
  for (std::size_t at = 0; at < word.size(); at += 2)
    if (codeIndex(word.substr(at, 2)) < 0) return false;
  return true;
}

std::vector<int> meantDays(std::string_view field) {
  std::vector<int> days;
  std::string letters;
  auto take = [&] {
    for (std::size_t at = 0; at + 2 <= letters.size(); at += 2) {
      const std::string_view two = std::string_view(letters).substr(at, 2);
      int day = -1;
      for (int i = 0; i < kDays; ++i)
        if (lowerAscii(two) == lowerAscii(codeTable().codes[static_cast<std::size_t>(i)]))
          day = i;
      if (day < 0) day = englishDay(two);
      if (day >= 0 && std::find(days.begin(), days.end(), day) == days.end())
        days.push_back(day);
    }
    letters.clear();
  };
  for (char c : field) {
    if (isAsciiLetter(c))
      letters += c;
    else
      take();
  }
  take();
  std::sort(days.begin(), days.end());
  return days;
}

std::string dayList(DayMask days) {
  std::string out;
  for (std::size_t day = 0; day < kDays; ++day) {
    if ((days & (1u << day)) == 0) continue;
    if (!out.empty()) out += ", ";
    out += weekCodes()[day];
  }
  return out;
}

std::string joinedCodes(const std::vector<int>& days) {
  std::string out;
  for (int day : days) out += weekCodes()[static_cast<std::size_t>(day)];
  return out;
}

}  // namespace wochlauf::check
