/*
 * Reads back, byte for byte, what a console writes into two pipes that take the place of standard
 * output and standard error, and checks the column it keeps. Reading empties a pipe, so a second
 * out() gives just what was written since the first. The conversion from code page 437 is checked
 * on its own against the system's iconv.
 */
#include "host/posix/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <string>
#include <unistd.h>

namespace wochlauf::posix {
namespace {

// A console writing into pipes, so the bytes can be read back exactly.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() {
    // The fixture keeps the writing ends open, so a blocking read on an emptied pipe would wait
    // forever. With O_NONBLOCK it fails instead, which ends the loop in drain.
    EXPECT_EQ(pipe2(out_, O_NONBLOCK), 0);
    EXPECT_EQ(pipe2(err_, O_NONBLOCK), 0);
  }
  ~ConsoleTest() override {
    for (int fd : {out_[0], out_[1], err_[0], err_[1]}) close(fd);
  }
  Console console(bool utf8 = true) { return Console(out_[1], err_[1], utf8); }
  static std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }
  std::string out() { return drain(out_[0]); }
  std::string err() { return drain(err_[0]); }

 private:
  int out_[2]{};
  int err_[2]{};
};

TEST_F(ConsoleTest, ALineEndAfterColumn80GivesNoEmptyLine) {
  Console c = console();
  const std::string hint = "(a) Abbruch Wochlauf, sonstige Taste sofort weiter";
  c.writeText(hint);
  // The hint has 50 characters, so 30 dots fill the line to exactly column 80 and none of them
  // needs a break.
  for (int dot = 0; dot < 30; ++dot) c.writeText(".");
  EXPECT_EQ(c.column(), 80);
  c.writeLine("");
  EXPECT_EQ(c.column(), 0);
  EXPECT_EQ(out(), hint + std::string(30, '.') + "\n");
}

TEST_F(ConsoleTest, ATextThatDoesNotFitStartsOnANewLine) {
  Console c = console();
  c.writeText(std::string(75, 'x'));
  c.writeText("12345");  // fits exactly
  EXPECT_EQ(out(), std::string(75, 'x') + "12345");
  c.writeText("*");  // after column 80
  EXPECT_EQ(out(), "\n*");
  EXPECT_EQ(c.column(), 1);

  c.writeLine("");
  c.writeText(std::string(70, 'y'));
  // 70 + 14 columns would pass 80, so the console ends the line first and the text leaves the
  // column at 14.
  c.writeText("*Unterbrochen*");
  EXPECT_EQ(out(), "\n" + std::string(70, 'y') + "\n*Unterbrochen*");
  EXPECT_EQ(c.column(), 14);
}

TEST_F(ConsoleTest, ALongTextAtTheStartOfALineIsWrittenAsItIs) {
  Console c = console();
  c.writeText(std::string(100, 'z'));
  EXPECT_EQ(out(), std::string(100, 'z'));
  EXPECT_EQ(c.column(), 20) << "the terminal wrapped it after column 80";
  // The 26 characters fit after column 20, so no break comes before them.
  c.writeText("Es ist heute Mo, der 04.03");
  c.writeLine(".2024.");
  EXPECT_EQ(out(), "Es ist heute Mo, der 04.03.2024.\n");
}

TEST_F(ConsoleTest, ColumnsCountCharactersNotBytes) {
  Console c = console();
  c.writeText(std::string(79, 'x'));
  c.writeText(c.ownText("\x81"));  // two bytes in UTF-8, one column
  EXPECT_EQ(c.column(), 80);
  EXPECT_EQ(out(), std::string(79, 'x') + "\xc3\xbc");
}

TEST_F(ConsoleTest, OwnTextIsUtf8OnlyOnAUtf8Console) {
  // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
  // and the b of the next word is one.
  const std::string prompt = "Obiges Programm starten (p), \x81" "bergehen (u), WOCHLAUF abbrechen (a)";
  EXPECT_EQ(console(true).ownText(prompt),
            "Obiges Programm starten (p), \xc3\xbc" "bergehen (u), WOCHLAUF abbrechen (a)");
  EXPECT_EQ(console(false).ownText(prompt), prompt);
  for (bool utf8 : {true, false}) {
    std::string out = "vor ";
    console(utf8).appendOwnText(out, prompt);
    EXPECT_EQ(out, "vor " + console(utf8).ownText(prompt)) << utf8;
  }
}

TEST(Cp437ToUtf8, AgreesWithTheSystemsConverterForEveryByte) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc's IBM437 converter is missing";
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;  // the DEL control passes as itself either way
    char in = static_cast<char>(b);
    char out[8] = {};
    char* inPtr = &in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << b;
    // iconv moves outPtr on and lowers outLeft, so the difference from the buffer's size is the
    // length of the converted character.
    EXPECT_EQ(cp437ToUtf8(std::string(1, in)), std::string(out, sizeof out - outLeft)) << "byte " << b;
  }
  iconv_close(cd);
}

TEST_F(ConsoleTest, ErrorsGoToTheErrorOutputAsLines) {
  // Nothing has been written yet and pipes are no terminals, so writeError has no open line to end
  // on the output side.
  Console c = console();
  c.writeError("Die Datei X kann nicht geoeffnet werden: Permission denied");
  EXPECT_EQ(err(), "Die Datei X kann nicht geoeffnet werden: Permission denied\n");
  EXPECT_EQ(out(), "");
}

}  // namespace
}  // namespace wochlauf::posix
