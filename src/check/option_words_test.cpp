#include "check/option_words.h"

#include <gtest/gtest.h>

namespace wochlauf::check {
namespace {

using Words = std::vector<std::string>;

// Words after "--" are files, a needed value after a blank is the value and
// not an option, an unknown option is left to the parser; what is said
// names the word as typed (set off as the user's bytes).
TEST(OptionWords, WhatIsLookedAtAndWhatIsLeftAlone) {
  const struct {
    Words args;
    const char* fault;  // nullptr for none
  } cases[] = {
      {{}, nullptr},
      {{"--tag=Mo", "--woche", "--json", "--protokoll=A.LOG", "--seit=2026-01-01", "PLAN.PRG"},
       nullptr},
      {{"--", "--json=0", "--tag", "--tag"}, nullptr},
      {{"--tag", "--", "Mi"}, nullptr},
      {{"--seit", "2026-01-01", "--protokoll"}, nullptr},
      {{"--format", "Mo", "--tag"}, nullptr},  // Mo is the format's (wrong) value
      {{"--unbekannt=1", "--unbekannt=2"}, nullptr},
      {{"--tagx=Mo"}, nullptr},
      {{"--tag", "Fr"}, "--tag \x01" "Fr\x02: meinten Sie --tag=\x01" "Fr\x02?"},
      {{"--tag", "PLAN.PRG"}, nullptr},
      {{"--tag", "Freitag"}, nullptr},
      {{"--tag", "2026-12-2"}, nullptr},
      {{"--protokoll", "X.LOG"}, "--protokoll \x01X.LOG\x02: meinten Sie --protokoll=\x01X.LOG\x02?"},
      {{"--protokoll", ".log"}, nullptr},
      {{"--json=\n"}, "--json=\x01<LF>\x02: --json nimmt keinen Wert an"},
      {{"--woche", "--", "--woche"}, nullptr},
      {{"--woche", "x", "--woche"}, "--woche steht mehr als einmal auf der Befehlszeile"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const std::optional<std::string> fault = optionWordsFault(c.args);
    if (c.fault == nullptr) {
      EXPECT_FALSE(fault.has_value()) << *fault;
    } else {
      ASSERT_TRUE(fault.has_value());
      EXPECT_EQ(fault->rfind(c.fault, 0), 0u) << *fault;
    }
  }
}

TEST(OptionWords, JsonIsAskedForByItsOwnWordsBeforeTheFiles) {
  const struct {
    Words args;
    bool json;
  } cases[] = {
      {{"--json"}, true},
      {{"--tag=Mo", "--format=json"}, true},
      {{"--format", "json"}, true},
      {{"--json", "--json=0"}, true},
      {{"--json=0"}, false},
      {{"--format=text"}, false},
      {{"--format"}, false},
      {{"--", "--json"}, false},
      {{"JSON.PRG", "--tag=json"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(optionWordsAskForJson(c.args), c.json) << c.args.size() << " " << c.args.back();
  }
}

}  // namespace
}  // namespace wochlauf::check
