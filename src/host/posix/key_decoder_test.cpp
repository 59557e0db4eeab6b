#include "host/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace wochlauf::posix {
namespace {

using Keys = std::vector<std::string>;

// Feeds the bytes, then lets the pause after them pass when `thenPause`.
Keys decode(const std::string& bytes, bool utf8 = true, bool thenPause = true) {
  KeyDecoder decoder(utf8);
  Keys keys;
  for (char c : bytes) decoder.feed(static_cast<unsigned char>(c), keys);
  if (thenPause) decoder.timeout(keys);
  return keys;
}

std::string key(unsigned char scanCode) { return extendedKey(scanCode); }

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

// Test listings and failures name the case rather than dump its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DeliversOneKeyPerPress) {
  EXPECT_EQ(decode(GetParam().bytes), GetParam().keys) << GetParam().name;
}

const Case kCases[] = {
    // Cursor keys, CSI and SS3 (application cursor mode) forms.
    {"Up", "\x1b[A", {key(0x48)}},
    {"Down", "\x1b[B", {key(0x50)}},
    {"Right", "\x1b[C", {key(0x4D)}},
    {"Left", "\x1b[D", {key(0x4B)}},
    {"SS3 Up", "\x1bOA", {key(0x48)}},
    {"SS3 Left", "\x1bOD", {key(0x4B)}},
    {"Ctrl+Up drops the modifier", "\x1b[1;5A", {key(0x48)}},
    {"SS3 with modifier", "\x1bO5D", {key(0x4B)}},
    // Home, End and the editing block.
    {"Home CSI H", "\x1b[H", {key(0x47)}},
    {"Home SS3 H", "\x1bOH", {key(0x47)}},
    {"Home 1~", "\x1b[1~", {key(0x47)}},
    {"Home 7~ (rxvt)", "\x1b[7~", {key(0x47)}},
    {"End CSI F", "\x1b[F", {key(0x4F)}},
    {"End 4~", "\x1b[4~", {key(0x4F)}},
    {"End 8~ (rxvt)", "\x1b[8~", {key(0x4F)}},
    {"Insert", "\x1b[2~", {key(0x52)}},
    {"Delete", "\x1b[3~", {key(0x53)}},
    {"Shift+Delete", "\x1b[3;2~", {key(0x53)}},
    {"PgUp", "\x1b[5~", {key(0x49)}},
    {"PgDn", "\x1b[6~", {key(0x51)}},
    // Function keys in the forms of xterm, VT220 and the Linux console.
    {"F1 SS3", "\x1bOP", {key(0x3B)}},
    {"F4 SS3", "\x1bOS", {key(0x3E)}},
    {"Shift+F1 CSI", "\x1b[1;2P", {key(0x3B)}},
    {"F1 11~", "\x1b[11~", {key(0x3B)}},
    {"F5 15~", "\x1b[15~", {key(0x3F)}},
    {"F6 17~", "\x1b[17~", {key(0x40)}},
    {"F10 21~", "\x1b[21~", {key(0x44)}},
    {"F11 23~", "\x1b[23~", {key(0x85)}},
    {"F12 24~", "\x1b[24~", {key(0x86)}},
    {"Ctrl+F12", "\x1b[24;5~", {key(0x86)}},
    {"F1 Linux console", "\x1b[[A", {key(0x3B)}},
    {"F5 Linux console", "\x1b[[E", {key(0x3F)}},
    {"Shift+Tab", "\x1b[Z", {key(0x0F)}},
    // The keypad in application mode gives its characters.
    {"Keypad Enter", "\x1bOM", {"\r"}},
    {"Keypad 7", "\x1bOw", {"7"}},
    {"Keypad minus", "\x1bOm", {"-"}},
    // Sequences of no key the tool knows are swallowed whole.
    {"unknown tilde number", "\x1b[99~", {}},
    {"bracketed paste mark", "\x1b[200~", {}},
    {"device attributes reply", "\x1b[?1;2c", {}},
    {"SGR mouse report", "\x1b[<0;10;5M", {}},
    {"intermediate byte", "\x1b[1 q", {}},
    {"Alt+[ then nothing", "\x1b[", {}},
    {"charset designation", "\x1b(B", {}},
    {"overlong parameters", "\x1b[" + std::string(100, '1') + "~", {}},
    // Alt+key arrives as ESC and the key's byte: the PC's key of its own,
    // never the letter.
    {"Alt+x", "\x1bx", {key(0x2D)}},
    {"Alt+a", "\x1b" "a", {key(0x1E)}},
    {"Alt+Shift+A", "\x1b" "A", {key(0x1E)}},
    {"Alt+q, Alt+p, Alt+m", "\x1bq\x1bp\x1bm", {key(0x10), key(0x19), key(0x32)}},
    {"Alt+l, Alt+z", "\x1bl\x1bz", {key(0x26), key(0x2C)}},
    {"Alt+1, Alt+0, Alt+=", "\x1b" "1\x1b" "0\x1b=", {key(0x78), key(0x81), key(0x83)}},
    {"Alt+Shift+1", "\x1b!", {key(0x78)}},
    {"Alt+/ and Alt+Backspace", "\x1b/\x1b\x7f", {key(0x35), key(0x0E)}},
    {"Alt+u then u", "\x1buu", {key(0x16), "u"}},
    {"Alt+Space then Enter", "\x1b \r", {key(0x39), "\r"}},
    {"Alt+( Alt+) is no charset designation", "\x1b(\x1b)", {key(0x80), key(0x81)}},
    // What follows a sequence is a key of its own, never part of it.
    {"letters after a sequence", "\x1b[Aa", {key(0x48), "a"}},
    {"two sequences", "\x1b[A\x1b[B", {key(0x48), key(0x50)}},
    {"unknown then known", "\x1b[99~\x1bOB", {key(0x50)}},
    {"control byte breaks a sequence", "\x1b[1\r", {"\r"}},
    // Plain bytes.
    {"letter", "a", {"a"}},
    {"capital A", "A", {"A"}},
    {"Enter", "\r", {"\r"}},
    {"Ctrl+C as a byte", "\x03", {"\x03"}},
    {"Ctrl+Space", std::string(1, '\0'), {key(0x03)}},
    // Escape on its own, also right before a sequence.
    {"lone Escape", "\x1b", {"\x1b"}},
    {"Escape then Up", "\x1b\x1b[A", {"\x1b", key(0x48)}},
    {"Escape then a control byte", "\x1b\r", {"\x1b", "\r"}},
    // UTF-8: one key per character.
    {"u umlaut", "\xc3\xbc", {"\xc3\xbc"}},
    {"euro sign", "\xe2\x82\xac", {"\xe2\x82\xac"}},
    {"four-byte character", "\xf0\x9f\x99\x82", {"\xf0\x9f\x99\x82"}},
    {"characters in a row", "\xc3\xa4\xc3\xb6", {"\xc3\xa4", "\xc3\xb6"}},
    {"broken character", "\xc3" "a", {"\xc3", "a"}},
    {"stray continuation byte", "\xbc", {"\xbc"}},
    {"character cut off", "\xe2\x82", {"\xe2\x82"}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name;
                           for (char c : std::string(param.param.name)) {
                             name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           }
                           return name + "_" + std::to_string(param.index);
                         });

TEST(KeyDecoder, WithoutUtf8EachByteIsAKey) {
  EXPECT_EQ(decode("\xc3\xbc", /*utf8=*/false), (Keys{"\xc3", "\xbc"}));
  EXPECT_EQ(decode("\x81", /*utf8=*/false), (Keys{"\x81"}));
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceOrCharacter) {
  KeyDecoder decoder(true);
  Keys keys;
  decoder.feed(0x1b, keys);
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(keys.empty()) << "ESC alone must not be delivered before the pause";
  decoder.feed('[', keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('A', keys);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(keys, (Keys{key(0x48)}));

  keys.clear();
  decoder.feed(0xc3, keys);
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(keys.empty());
  decoder.feed(0xbc, keys);
  EXPECT_EQ(keys, (Keys{"\xc3\xbc"}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, APauseInsideASequenceDropsItAndLaterBytesAreKeys) {
  KeyDecoder decoder(true);
  Keys keys;
  decoder.feed(0x1b, keys);
  decoder.feed('[', keys);
  decoder.timeout(keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(decoder.pending());
  decoder.feed('A', keys);
  EXPECT_EQ(keys, (Keys{"A"}));
}

}  // namespace
}  // namespace wochlauf::posix
