/*
 * Tables of literal inputs pin down which variable names the character-type locale and whether
 * that name alone settles UTF-8. The variables' values are passed as arguments, so the cases need
 * no change to the environment.
 */
#include "host/posix/locale_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace wochlauf::posix {
namespace {

TEST(LocaleName, TheFirstSetAndNonEmptyVariableNamesTheLocale) {
  // A nullptr stands for an unset variable. In the second row lcCtype "C" wins although lang names
  // a UTF-8 locale: the order decides, not the content.
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* name;
  } cases[] = {
      {"de_DE.UTF-8", "C", "C", "de_DE.UTF-8"},
      {nullptr, "C", "de_DE.UTF-8", "C"},
      {"", "", "de_DE.UTF-8", "de_DE.UTF-8"},  // an empty one counts as unset
      {nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ctypeLocaleName(c.lcAll, c.lcCtype, c.lang), c.name) << c.name;
  }
}

TEST(LocaleName, OnlyANamedUtf8OrTheCLocaleIsDecidedWithoutTheLibrary) {
  const struct {
    const char* name;
    // std::nullopt is a third answer and not a weak false: the name does not settle the question.
    std::optional<bool> utf8;
  } cases[] = {
      {"", false},
      {"C", false},
      {"POSIX", false},
      {"C.UTF-8", true},
      {"de_DE.utf8", true},
      {"de_DE.UTF-8@euro", true},
      {"en_US.Utf_8", true},
      // The library's to tell: no codeset, another codeset, a path, a
      // near-miss of UTF-8.
      {"de_DE", std::nullopt},
      {"de_DE@euro", std::nullopt},
      {"de_DE.ISO-8859-15@euro", std::nullopt},
      {"german", std::nullopt},
      {"/usr/lib/locale/C.utf8", std::nullopt},
      {"de_DE.UTF-16", std::nullopt},
      {"de_DE.UTF8X", std::nullopt},
      {"c.UTF-8x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ByLocaleName(c.name), c.utf8) << c.name;
  }
}

TEST(LocaleName, CodesetsCompareWithoutCaseOrMarks) {
  for (const char* yes : {"UTF-8", "utf8", "Utf_8"}) EXPECT_TRUE(codesetIsUtf8(yes)) << yes;
  // An empty codeset is not UTF-8, and "UTF-16" shows that a shared beginning is not enough.
  for (const char* no : {"ANSI_X3.4-1968", "ISO-8859-1", "UTF-16", ""}) {
    EXPECT_FALSE(codesetIsUtf8(no)) << no;
  }
}

}  // namespace
}  // namespace wochlauf::posix
