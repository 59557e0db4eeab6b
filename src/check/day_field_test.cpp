#include "check/day_field.h"

#include <gtest/gtest.h>

namespace wochlauf::check {
namespace {

// The day field as the run reads it: codes anywhere and case-exact, and what
// a user who wrote another spelling meant.
TEST(DayField, NamesTheDaysTheRunFindsAndThoseAUserMeant) {
  const struct {
    const char* field;
    const char* named;   // dayList(codesIn(field))
    const char* meant;   // joinedCodes(meantDays(field))
    bool onlyCodes;
  } cases[] = {
      {"Mo", "Mo", "Mo", true},
      {"MoMiFr", "Mo, Mi, Fr", "MoMiFr", true},
      {"Mo-Fr", "Mo, Fr", "MoFr", false},
      {"Montag", "Mo", "Mo", false},      // "ta" and "g" name nothing
      {"xMoy", "Mo", "", false},          // anywhere for the run; a user spells from a word's start
      {"MOdi", "", "MoDi", false},        // other letter case: the run sees none
      {"tu,we", "", "DiMi", false},       // English, where a user means Di and Mi
      {"SoMo", "Mo, So", "MoSo", true},   // Monday first
      {"M", "", "", false},
      {"", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(dayList(codesIn(c.field)), c.named);
    EXPECT_EQ(joinedCodes(meantDays(c.field)), c.meant);
    EXPECT_EQ(onlyCodes(c.field), c.onlyCodes);
  }
  EXPECT_EQ(codeIndex("Di"), 1);
  EXPECT_EQ(codeIndex("di"), -1);
  EXPECT_EQ(codeIndex("Die"), -1);
  EXPECT_EQ(codesThatAreNoPairs(), 0u);
}

}  // namespace
}  // namespace wochlauf::check
