#include "host/code_page.h"

#include <gtest/gtest.h>

namespace wochlauf {
namespace {

TEST(Utf8, WellFormedSequencesOnly) {
  const struct {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"B\xC3\xBCro", true},          {"\xE2\x82\xAC", true},     {"\xF0\x9F\x98\x80", true},
      {"B\x81ro", false},             {"B\xFCro", false},         {"\xC3", false},
      {"\xC0\xAF", false},            {"\xE0\x80\xAF", false},    {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},    {"\xC3\xBC\xBC", false},    {"plain", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
  EXPECT_TRUE(holdsUtf8Sequence("B\xC3\xBCro"));
  EXPECT_FALSE(holdsUtf8Sequence("B\x81ro"));
  EXPECT_FALSE(holdsUtf8Sequence("Buero"));
}

// Long ASCII runs go over in pieces: a letter of the upper half is found at
// every place among them, also the last bytes that fill no whole piece.
TEST(Cp437ToUtf8, FindsTheUpperHalfAtEveryPlaceOfAnAsciiRun) {
  EXPECT_EQ(cp437ToUtf8(""), "");
  // Past two looks of four words, and the single words after them.
  for (std::size_t at = 0; at < 72; ++at) {
    const std::string cp437 = std::string(at, 'a') + "\x84" + std::string(71 - at, 'b') + "\x81";
    EXPECT_EQ(cp437ToUtf8(cp437),
              std::string(at, 'a') + "\xC3\xA4" + std::string(71 - at, 'b') + "\xC3\xBC")
        << at;
  }
  EXPECT_EQ(cp437ToUtf8(std::string(33, 'x')), std::string(33, 'x'));
  EXPECT_EQ(cp437ToUtf8(std::string(71, 'x')), std::string(71, 'x'));
}

// ASCII runs of any length, before, between and after the other bytes.
TEST(Cp437ToUtf8, KeepsAsciiRunsAndDecodesTheBytesBetween) {
  const struct {
    const char* cp437;
    const char* utf8;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\x81", "\xC3\xBC"},
      {"B\x81ro", "B\xC3\xBCro"},
      {"\x84\x94x", "\xC3\xA4\xC3\xB6x"},
      {"Gr\x81\xE1" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"n\x84" "chster Lauf: Mo\n", "n\xC3\xA4" "chster Lauf: Mo\n"},
      {"abcdefgh\x81" "ijklmnop", "abcdefgh\xC3\xBC" "ijklmnop"},
      {"abcdefghijklmnopq\x94", "abcdefghijklmnopq\xC3\xB6"},
      {"abcdefg\x81" "abcdefghi\x81", "abcdefg\xC3\xBC" "abcdefghi\xC3\xBC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437ToUtf8(c.cp437), c.utf8) << c.cp437;
    std::string held = "vor\x81";  // already converted or not: left as it is
    appendCp437AsUtf8(held, c.cp437);
    EXPECT_EQ(held, std::string("vor\x81") + c.utf8) << c.cp437;
  }
}

// Every byte comes out as a character of its own where it is no part of a
// UTF-8 sequence, so nothing is lost and nothing turns into U+FFFD.
TEST(Utf8OrCp437, KeepsUtf8AndDecodesTheRestAsCodePage437) {
  EXPECT_EQ(utf8OrCp437("B\xC3\xBCro"), "B\xC3\xBCro");
  EXPECT_EQ(utf8OrCp437("B\x81ro"), "B\xC3\xBCro");
  EXPECT_EQ(utf8OrCp437("\xE1\xC3"), "\xC3\x9F\xE2\x94\x9C");  // a sequence cut short
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string decoded = utf8OrCp437(one);
    EXPECT_EQ(decoded, cp437ToUtf8(one)) << b;
    EXPECT_TRUE(isValidUtf8(decoded)) << b;
    EXPECT_EQ(decoded.find("\xEF\xBF\xBD"), std::string::npos) << b;
  }
}

}  // namespace
}  // namespace wochlauf
