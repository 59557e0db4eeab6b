// What a schedule line's day field names, read the way the run reads it:
// two-letter codes anywhere in the field, in their exact letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wochlauf::check {

// The weekdays a field names, Monday as bit 0.
using DayMask = unsigned;

// The day codes in a field, found as the run finds them: anywhere.
DayMask codesIn(std::string_view field);
// The days whose code is no pair of bytes, which codesIn cannot see.
DayMask codesThatAreNoPairs();
// The day whose code the two bytes spell, or -1.
int codeIndex(std::string_view two);
// For every pair of bytes, first byte high, 1 + the day whose code it
// spells, or 0: for a caller that looks up many pairs.
const std::uint8_t* codesByPair();
// A word made of day codes only ("MoDiMi") names its days plainly.
bool onlyCodes(std::string_view word);
// The codes that the field holds in another letter case or in English.
std::vector<int> meantDays(std::string_view field);
// "Mo, Mi" for the days of the mask; "MoMi" for the days listed.
std::string dayList(DayMask days);
std::string joinedCodes(const std::vector<int>& days);

}  // namespace wochlauf::check
