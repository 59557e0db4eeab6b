#include "check/text.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf::check {
namespace {

// Set off as schedule bytes, as every quote of them is.
std::string off(const std::string& text) { return asScheduleBytes(text); }

TEST(Quoting, AGiantTextIsQuotedByItsStartAndSaysItsLength) {
  const std::string bound(kQuotedBytes, 'a');
  const std::string giant = "Mo 1 echo " + std::string(5'000'000, 'x');
  const struct {
    const char* name;
    std::string text;
    std::string start;   // startOf()
    std::string quote;   // quoted()
  } cases[] = {
      {"short", "echo a", "echo a", "\"" + off("echo a") + "\""},
      {"exactly at the bound", bound, bound, "\"" + off(bound) + "\""},
      {"one over", bound + "b", bound + "...", "\"" + off(bound + "...") + "\" (201 Zeichen)"},
      {"giant", giant, giant.substr(0, kQuotedBytes) + "...",
       "\"" + off(giant.substr(0, kQuotedBytes) + "...") + "\" (5000010 Zeichen)"},
      // A two-byte character across the bound is left out whole.
      {"a character across the bound", std::string(kQuotedBytes - 1, 'a') + "\xC3\xBC" "b",
       std::string(kQuotedBytes - 1, 'a') + "...",
       "\"" + off(std::string(kQuotedBytes - 1, 'a') + "...") + "\" (202 Zeichen)"},
      // Made visible after the cut: a tab in the start still shows.
      {"a tab", "\t" + bound, "\t" + bound.substr(1) + "...",
       "\"" + off("<TAB>" + bound.substr(1) + "...") + "\" (201 Zeichen)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(startOf(c.text), c.start);
    EXPECT_EQ(check::quoted(c.text), c.quote);
    // Without quotes, as a preview line shows a schedule line.
    const std::string unquoted = c.quote.substr(1);
    const std::size_t close = unquoted.find('"');
    EXPECT_EQ(shownCut(c.text), unquoted.substr(0, close) + unquoted.substr(close + 1));
  }
}

}  // namespace
}  // namespace wochlauf::check
