#include "host/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf {
namespace {

TEST(Ascii, FoldsOnlyTheLettersAToZ) {
  // The bytes just outside A-Z and a-z, and code page 437 umlauts, stay.
  const std::string text = "@AZ[`az{\x81\x84\x8e\x9a 09\t";
  EXPECT_EQ(lowerAscii(text), "@az[`az{\x81\x84\x8e\x9a 09\t");
  EXPECT_EQ(upperAscii(text), "@AZ[`AZ{\x81\x84\x8e\x9a 09\t");
  for (char c : std::string("@[`{/:\x81")) {
    EXPECT_FALSE(isAsciiLetter(c)) << static_cast<int>(c);
  }
  for (char c : std::string("AZaz")) EXPECT_TRUE(isAsciiLetter(c)) << c;
  EXPECT_TRUE(isAsciiDigit('0'));
  EXPECT_TRUE(isAsciiDigit('9'));
  EXPECT_FALSE(isAsciiDigit('/'));
  EXPECT_FALSE(isAsciiDigit(':'));
}

TEST(Ascii, TheTwoTrimsDifferOnlyInTheTab) {
  struct Case {
    std::string_view text, leadingSpaces, trailingSpaces, spacesAndTabs;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\t a \t", "\t a \t", "\t a \t", "a"},
      {" \ta\t ", "\ta\t ", " \ta\t", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimLeadingSpaces(c.text), c.leadingSpaces) << '"' << c.text << '"';
    EXPECT_EQ(trimTrailingSpaces(c.text), c.trailingSpaces) << '"' << c.text << '"';
    EXPECT_EQ(trimSpacesAndTabs(c.text), c.spacesAndTabs) << '"' << c.text << '"';
  }
}

TEST(Ascii, ADriveDesignationIsALetterAndAColonAlone) {
  for (const char* text : {"C:", "z:", "A:"}) EXPECT_TRUE(isDriveDesignation(text)) << text;
  // The first two characters of a relative directory, a root, a text that
  // only starts with a drive, and the bytes next to the letters.
  for (const char* text : {"", "C", "TO", "sh", "\\t", "C:\\", "CC:", ":C", "@:", "[:", "`:",
                           "{:", "\x81:", "1:", " C:"}) {
    EXPECT_FALSE(isDriveDesignation(text)) << text;
  }
}

}  // namespace
}  // namespace wochlauf
