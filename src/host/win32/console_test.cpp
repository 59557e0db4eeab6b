/*
 * Checks how key records become key strings, how redirected input turns bytes into keys and finds
 * its end, how output is broken into lines, and how texts are recoded. No console is needed:
 * records are filled in by hand, and KeyInput and ConsoleOutput run on real pipes, files and the
 * NUL device. The handles belong to the tests, as neither class closes the one it is given.
 */
#include "host/win32/console.h"

#include <gtest/gtest.h>

#include <string>

#include "host/win32/text.h"

namespace wochlauf::win32 {
namespace {

KEY_EVENT_RECORD keyDown(char c, WORD virtualKey, WORD scanCode) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = TRUE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtualKey;
  key.wVirtualScanCode = scanCode;
  key.uChar.AsciiChar = c;
  return key;
}

KEY_EVENT_RECORD withState(KEY_EVENT_RECORD key, DWORD state) {
  key.dwControlKeyState = state;
  return key;
}

TEST(ConsoleKeys, CharactersAndScanCodes) {
  struct Case {
    KEY_EVENT_RECORD key;
    std::string expected;
    const char* name;
  };
  // Expected two-byte keys are built with an explicit length, as a plain literal would stop at its
  // leading zero byte. Alt with a letter gives the scan code itself (0x1E for A); the digit row is
  // shifted by 0x76, so 0x02 becomes 0x78 and 0x0D becomes 0x83.
  const Case cases[] = {
      {keyDown('a', 'A', 0x1E), "a", "letter"},
      {keyDown('\x81', VK_OEM_1, 0x1A), "\x81", "u umlaut in code page 437"},
      {keyDown('\x03', 'C', 0x2E), "\x03", "Ctrl+C with processed input off"},
      {keyDown('\r', VK_RETURN, 0x1C), "\r", "Enter"},
      {keyDown('\0', VK_F1, 0x3B), std::string("\0;", 2), "F1"},
      {keyDown('\0', VK_UP, 0x48), std::string("\0H", 2), "cursor up"},
      {keyDown('\0', VK_SHIFT, 0x2A), "", "Shift alone"},
      {keyDown('\0', VK_CONTROL, 0x1D), "", "Ctrl alone"},
      {keyDown('\0', VK_MENU, 0x38), "", "Alt alone"},
      {keyDown('\0', VK_CAPITAL, 0x3A), "", "Caps Lock"},
      // Alt with a character key is a key without a character, as on a PC.
      {withState(keyDown('a', 'A', 0x1E), LEFT_ALT_PRESSED), std::string("\0\x1e", 2), "Alt+A"},
      {withState(keyDown('A', 'A', 0x1E), LEFT_ALT_PRESSED | SHIFT_PRESSED),
       std::string("\0\x1e", 2), "Alt+Shift+A"},
      {withState(keyDown('p', 'P', 0x19), RIGHT_ALT_PRESSED), std::string("\0\x19", 2), "Alt+P"},
      {withState(keyDown('1', '1', 0x02), LEFT_ALT_PRESSED), std::string("\0\x78", 2), "Alt+1"},
      {withState(keyDown('=', VK_OEM_PLUS, 0x0D), LEFT_ALT_PRESSED), std::string("\0\x83", 2),
       "Alt+="},
      {withState(keyDown('\0', VK_F4, 0x3E), LEFT_ALT_PRESSED), std::string("\0>", 2), "Alt+F4"},
      // AltGr is Ctrl+Alt: it types its character (@ on a German keyboard).
      {withState(keyDown('@', 'Q', 0x10), RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), "@", "AltGr+Q"},
      {withState(keyDown('a', 'A', 0x1E), SHIFT_PRESSED | CAPSLOCK_ON), "a", "Shift and Caps Lock"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyOf(c.key), c.expected) << c.name;
  }
}

// Redirected standard input: its bytes are the keys.
class PipedKeys : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreatePipe(&read_, &write_, nullptr, 0)); }
  void TearDown() override {
    if (write_ != nullptr) CloseHandle(write_);
    CloseHandle(read_);
  }
  void type(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                          nullptr));
  }
  // Clearing write_ keeps TearDown from closing the handle a second time.
  void closeWriter() {
    CloseHandle(write_);
    write_ = nullptr;
  }
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST_F(PipedKeys, BytesAreKeysAndAZeroBytePairsWithTheNext) {
  KeyInput keys(read_);
  EXPECT_FALSE(keys.isConsole());
  EXPECT_EQ(keys.poll(), "");  // nothing typed yet: no wait, no end
  EXPECT_FALSE(keys.ended());
  type(std::string("p\0;", 3));
  EXPECT_EQ(keys.poll(), "p");
  EXPECT_EQ(keys.poll(), std::string("\0;", 2));
  EXPECT_EQ(keys.poll(), "");
  // A scan code that comes in a later write still joins its zero byte.
  type(std::string("\0", 1));
  // The lone zero byte stays in pending_, because a key that starts with zero needs two bytes; the
  // next poll looks at the pipe again.
  EXPECT_EQ(keys.poll(), "");
  type("H");
  EXPECT_EQ(keys.poll(), std::string("\0H", 2));
  type("u");
  closeWriter();
  // The peek still succeeds after the writer has gone while a byte is left, so ended() reads the u
  // ahead and finds it pending. Once poll has taken it, the next peek fails.
  EXPECT_FALSE(keys.ended()) << "a key is still waiting";
  EXPECT_EQ(keys.poll(), "u");
  EXPECT_TRUE(keys.ended());
  EXPECT_EQ(keys.poll(), "");
}

TEST_F(PipedKeys, AZeroByteAtTheEndIsNoKey) {
  KeyInput keys(read_);
  type(std::string("\0", 1));
  closeWriter();
  // This poll reads the zero byte and keeps it for a scan code to come. The peek made by ended()
  // then fails and readAhead drops the byte, or the input would never count as ended.
  EXPECT_EQ(keys.poll(), "");
  EXPECT_TRUE(keys.ended());
}

TEST(RedirectedKeys, FileAndNulDeviceEndWhenRead) {
  wchar_t directory[MAX_PATH];
  GetTempPathW(MAX_PATH, directory);
  const std::wstring name = std::wstring(directory) + L"wochlauf_keys.txt";
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "ab", 2, &written, nullptr);
  // The write left the file position behind the b; without going back, the first read would find
  // the end at once.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  {
    KeyInput keys(file);
    EXPECT_EQ(keys.poll(), "a");
    EXPECT_FALSE(keys.ended());
    EXPECT_EQ(keys.poll(), "b");
    EXPECT_TRUE(keys.ended());
  }
  CloseHandle(file);

  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  {
    KeyInput keys(nul);
    // NUL is neither console nor pipe, so it is read without a peek, and its first read gives no
    // bytes, which counts as the end.
    EXPECT_TRUE(keys.ended());
    EXPECT_EQ(keys.poll(), "");
  }
  CloseHandle(nul);

  KeyInput none(INVALID_HANDLE_VALUE);
  EXPECT_TRUE(none.ended());
}

// Output to a file: what a redirected console gets, byte for byte.
class OutputToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    name_ = std::wstring(directory) + L"wochlauf_output.txt";
    file_ = CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override { CloseHandle(file_); }
  // Reads the file back through the handle the output writes to, then puts the position at the end
  // again so that later output would be appended. At most 4096 bytes come back.
  std::string written() {
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD read = 0;
    ReadFile(file_, buffer, sizeof buffer, &read, nullptr);
    SetFilePointer(file_, 0, nullptr, FILE_END);
    return std::string(buffer, read);
  }
  std::wstring name_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

TEST_F(OutputToFile, LinesEndInCrLfAndTextsWrapAt80Columns) {
  ConsoleOutput output(file_);
  EXPECT_FALSE(output.isConsole());
  const std::string hint(50, 'h');
  output.writeLine("eins");
  output.writeText(hint);
  for (int dot = 0; dot < 30; ++dot) output.writeText(".");  // exactly 80 columns
  output.writeLine("");
  output.writeText(hint);
  // 50 + 31 = 81 columns, one too many, so a line end goes out before the text.
  output.writeText(std::string(31, 'x'));  // does not fit: a line of its own
  output.writeLine("");
  output.writeText(std::string(90, 'y'));  // too long for any line: no empty line before
  output.writeLine("");
  output.writeLine("");
  EXPECT_EQ(written(), "eins\r\n" + hint + std::string(30, '.') + "\r\n" + hint + "\r\n" +
                           std::string(31, 'x') + "\r\n" + std::string(90, 'y') + "\r\n\r\n");
}

TEST_F(OutputToFile, OnlyPrintableCharactersTakeColumns) {
  ConsoleOutput output(file_);
  output.writeText(std::string(75, 'x'));
  // If the bells counted, 75 + 6 = 81 would already force a break before them; as it is, the
  // digits fill the line to exactly 80.
  output.writeText("\a\a\a\a\a\a");  // six bytes, no column
  output.writeText("12345");        // still fits
  output.writeLine("");
  EXPECT_EQ(written(), std::string(75, 'x') + "\a\a\a\a\a\a12345\r\n");
}

TEST_F(OutputToFile, RedirectedOutputIsAtALineStartAfterACommand) {
  ConsoleOutput output(file_);
  output.writeText(std::string(70, 'x'));
  // The column falls from 70 to 0 without a byte written. Had it stayed, 70 + 50 = 120 would have
  // put a line end between the two texts.
  output.takeColumnFromCursor();  // a command ended its line in the same file
  output.writeText(std::string(50, 'h'));
  output.endOpenLine();
  output.endOpenLine();  // nothing open: no empty line
  EXPECT_EQ(written(), std::string(70, 'x') + std::string(50, 'h') + "\r\n");
}

TEST(OwnText, Cp437IsRecodedForTheConsolesCodePage) {
  // 0x81 is u umlaut in code page 437. The literal is split after it because the c that follows
  // would otherwise be read as another hex digit.
  const std::string prompt = "dr\x81" "cken";
  EXPECT_EQ(recode437(prompt, 437), prompt);
  EXPECT_EQ(recode437(prompt, 850), prompt);  // 437 and 850 agree on it
  EXPECT_EQ(recode437(prompt, 0), prompt);    // no console to ask
  EXPECT_EQ(recode437(prompt, CP_UTF8), "dr\xc3\xbc" "cken");
  EXPECT_EQ(recode437(prompt, 1252), "dr\xfc" "cken");
}

}  // namespace
}  // namespace wochlauf::win32
