#include "launch/confirmation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_context.h"
#include "support/scripted_host.h"
#include "support/step_fixture.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;

using testing::kConfirmationPrompt;

class ConfirmationTest : public testing::StepTest<> {
 protected:
  ConfirmationTest() { ctx.confirmationMode = true; }
};

TEST_F(ConfirmationTest, CommandLineSwitch) {
  // The host gives the tail with its letters as typed and leading blanks
  // gone, so "   /p" arrives as "/p" and a tail of blanks only as "".
  const struct {
    const char* tail;
    bool mode;
    const char* message;  // nullptr: no line
  } cases[] = {
      {"", false, nullptr},
      {"/P", true, nullptr},
      {"/p", true, nullptr},
      // A request to be asked is never taken for no request: the POSIX
      // spelling and blanks after the switch ask too.
      {"/P ", true, nullptr},
      {"/P   ", true, nullptr},
      {"-P", true, nullptr},
      {"-P ", true, nullptr},
      // Whatever follows the switch, it asks; only the rest is unknown.
      {"/P /X", true, "Die Uebergabe /x ist nicht bekannt."},
      {"/p x", true, "Die Uebergabe x ist nicht bekannt."},
      {"-P  X Y ", true, "Die Uebergabe x y  ist nicht bekannt."},
      {"/p\tx", false, "Die Uebergabe /p\tx ist nicht bekannt."},
      {"/P-P", false, "Die Uebergabe /p-p ist nicht bekannt."},
      {"--P", false, "Die Uebergabe --p ist nicht bekannt."},
      {"/ P", false, "Die Uebergabe / p ist nicht bekannt."},
      // Help and version are answered before a run reads the switch; here
      // they are just texts it does not know, trailing blanks and all.
      {"--HELP ", false, "Die Uebergabe --help  ist nicht bekannt."},
      {"X", false, "Die Uebergabe x ist nicht bekannt."},
      {"/Q", false, "Die Uebergabe /q ist nicht bekannt."},
      {"P", false, "Die Uebergabe p ist nicht bekannt."},
      // Only A to Z are folded.
      {"/\x8E\x9A", false, "Die Uebergabe /\x8E\x9A ist nicht bekannt."},
  };
  for (const auto& c : cases) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(std::string("tail [") + c.tail + "], mode before " +
                   (before ? "on" : "off"));
      host.console.clear();
      host.tail = c.tail;
      ctx.confirmationMode = before;
      readCommandLineSwitch(ctx);
      EXPECT_EQ(ctx.confirmationMode, c.mode);
      if (c.message == nullptr) {
        EXPECT_TRUE(host.console.empty());
      } else {
        ASSERT_EQ(host.console.size(), 1u);
        EXPECT_EQ(host.console[0].kind, ScriptedHost::Kind::Line);
        EXPECT_EQ(host.console[0].text, c.message);
      }
    }
  }
}

TEST_F(ConfirmationTest, OutsideConfirmationModeAsksNothing) {
  ctx.confirmationMode = false;
  host.keyNow("u");
  EXPECT_EQ(askConfirmation(ctx), "");
  EXPECT_TRUE(host.console.empty());
  // The keyboard was not read.
  EXPECT_EQ(host.pollKey(), "u");
}

TEST_F(ConfirmationTest, PromptTextOnEitherConsole) {
  ASSERT_EQ(kConfirmationPrompt.size(), 66u);
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8 console" : "code page 437 console");
    host.console.clear();
    host.utf8Console = utf8;
    host.keyAt(host.now + 1, "p");
    EXPECT_EQ(askConfirmation(ctx), "p");
    ASSERT_EQ(host.console.size(), 1u);
    EXPECT_EQ(host.console[0].kind, ScriptedHost::Kind::Line);
    EXPECT_EQ(host.console[0].text,
              utf8 ? "Obiges Programm starten (p), \xC3\xBC"
                     "bergehen (u), WOCHLAUF abbrechen (a)"
                   : kConfirmationPrompt);
  }
}

TEST_F(ConfirmationTest, AcceptedAnswersInEitherCase) {
  const struct {
    const char* key;
    const char* answer;
  } cases[] = {{"p", "p"}, {"P", "p"}, {"u", "u"}, {"U", "u"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    host.console.clear();
    host.keyAt(host.now + 1, c.key);
    host.keyAt(host.now + 2, "u");
    EXPECT_EQ(askConfirmation(ctx), c.answer);
    // Nothing is echoed, and the key after the answer is still waiting.
    EXPECT_EQ(consoleTexts(), std::vector<std::string>{kConfirmationPrompt});
    EXPECT_EQ(host.openFileCount(), 1u);
    host.now += 2;
    EXPECT_EQ(host.pollKey(), "u");
  }
}

TEST_F(ConfirmationTest, OtherKeysAreIgnored) {
  const std::vector<std::string> others = {
      "x", "q", "1", "\r", "\x1b", "\x03", " ", "\x81",
      // Extended keys, among them scan codes that are the letters P, U and A.
      std::string("\0H", 2), std::string("\0P", 2), std::string("\0\x16", 2),
      std::string("\0;", 2), std::string("\0A", 2), std::string("\0U", 2)};
  double at = host.now;
  for (const auto& key : others) host.keyAt(at += 0.5, key);
  host.keyAt(at += 0.5, "U");
  EXPECT_EQ(askConfirmation(ctx), "u");
  EXPECT_EQ(consoleTexts(), std::vector<std::string>{kConfirmationPrompt});
  EXPECT_GE(host.now, at);
}

TEST_F(ConfirmationTest, KeysTypedAheadAreThrownAway) {
  // Typed before the prompt was written, for example the second key that
  // cut the last countdown short.
  const double typedAt = host.now;
  host.keyNow("p");
  host.keyNow("a");
  host.keyNow("u");
  host.keyAt(typedAt + 3, "u");
  EXPECT_EQ(askConfirmation(ctx), "u");
  // The answer is the key typed after the prompt.
  EXPECT_GE(host.now, typedAt + 3);
  EXPECT_EQ(host.pollKey(), "");
  EXPECT_EQ(host.openFileCount(), 1u);
}

TEST_F(ConfirmationTest, AEndsTheRunQuietly) {
  for (const char* key : {"a", "A"}) {
    SCOPED_TRACE(key);
    host.console.clear();
    openLog();
    host.keyAt(host.now + 1, "x");
    host.keyAt(host.now + 2, key);
    host.keyAt(host.now + 3, "p");
    try {
      askConfirmation(ctx);
      ADD_FAILURE() << "the prompt returned";
    } catch (const RunEnded& end) {
      EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(consoleTexts(), std::vector<std::string>{kConfirmationPrompt});
    EXPECT_EQ(host.openFileCount(), 0u);
    host.now += 3;
    host.pollKey();  // the unused "p"
  }
}

TEST_F(ConfirmationTest, EndedKeyboardEndsTheRunLikeA) {
  const double askedAt = host.now;
  host.keyboardEnds = true;
  host.keyAt(askedAt + 1, "x");
  EXPECT_THROW(askConfirmation(ctx), RunEnded);
  EXPECT_EQ(consoleTexts(), std::vector<std::string>{kConfirmationPrompt});
  EXPECT_EQ(host.openFileCount(), 0u);
  // The keys still to come were waited for before the keyboard was given up.
  EXPECT_GE(host.now, askedAt + 1);
}

TEST_F(ConfirmationTest, KeyboardThatEndsAfterTheAnswerStillAnswers) {
  host.keyboardEnds = true;
  host.keyAt(host.now + 1, "p");
  EXPECT_EQ(askConfirmation(ctx), "p");
  EXPECT_EQ(host.openFileCount(), 1u);
}

TEST_F(ConfirmationTest, WaitsWithoutWakingUntilAKeyComes) {
  // Ten minutes of waiting, two ignored keys, then the answer: the prompt
  // wakes once for each key and never for the clock.
  host.keyAt(host.now + 100, "x");
  host.keyAt(host.now + 200, "\0H");
  host.keyAt(host.now + 600, "u");
  EXPECT_EQ(askConfirmation(ctx), "u");
  EXPECT_EQ(host.wakeUps, 3);
}

TEST_F(ConfirmationTest, AKeySourceThatNeverRunsDryStillAnswers) {
  // `yes p`: the flush before the prompt ends, and a "p" answers.
  host.endlessKey = "p";
  EXPECT_EQ(askConfirmation(ctx), "p");
  EXPECT_LE(host.endlessKeysTaken, kMostKeysFlushed + 1);
}

TEST_F(ConfirmationTest, AHangUpAtThePromptInterruptsTheRun) {
  host.hangUpAt = host.now + 30;
  host.keyAt(host.now + 60, "p");  // never read: the terminal is gone
  EXPECT_THROW(askConfirmation(ctx), RunEnded);
  EXPECT_EQ(host.transcript(), kConfirmationPrompt + "\n*Unterbrochen*");
  EXPECT_EQ(host.openFileCount(), 0u);
}

TEST_F(ConfirmationTest, BreakAtThePromptInterruptsTheRun) {
  host.breakAt(host.now + 1);
  host.keyAt(host.now + 2, "p");
  EXPECT_THROW(askConfirmation(ctx), RunEnded);
  EXPECT_EQ(host.transcript(), kConfirmationPrompt + "\n*Unterbrochen*");
  EXPECT_EQ(host.openFileCount(), 0u);
}

}  // namespace
}  // namespace wochlauf
