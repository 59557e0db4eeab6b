#include "check/console_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "check/text.h"
#include "host/platform_host.h"
#include "support/scripted_host.h"

namespace wochlauf::check {
namespace {

// "Prüfe" in the checker's words, then "Büro" from a CP850 schedule: the
// words follow the console, the schedule's bytes stay as they are.
const std::string kMixed = "Pr\x81" "fe " + shown("B\x81ro") + " \x84";

TEST(ConsoleText, OwnWordsFollowTheConsoleScheduleBytesStay) {
  testing::ScriptedHost host;
  host.utf8Console = true;
  EXPECT_EQ(forConsole(kMixed, host), "Pr\xC3\xBC" "fe B\x81ro \xC3\xA4");
  host.utf8Console = false;
  EXPECT_EQ(forConsole(kMixed, host), "Pr\x81" "fe B\x81ro \x84");
  EXPECT_EQ(withoutMarks(kMixed), "Pr\x81" "fe B\x81ro \x84");
}

TEST(ConsoleText, JsonIsUtf8WithTheScheduleReadAsTheInterpreterReadsIt) {
  EXPECT_EQ(forJson(kMixed), "Pr\xC3\xBC" "fe " + platformScheduleUtf8("B\x81ro") + " \xC3\xA4");
  EXPECT_EQ(forJson("ohne " + shown("B\xC3\xBCro")),
            "ohne " + platformScheduleUtf8("B\xC3\xBCro"));
}

// A mark may end up in another piece of the output than the bytes it sets
// off: the stream keeps its place from piece to piece.
TEST(ConsoleText, TheStreamKeepsItsPlaceAcrossPieces) {
  testing::ScriptedHost host;
  host.utf8Console = true;
  std::ostringstream out;
  ConsoleStream console(out, host);
  for (char c : kMixed) console << c;
  console << std::string("\n") << kMixed;
  EXPECT_EQ(out.str(), "Pr\xC3\xBC" "fe B\x81ro \xC3\xA4\nPr\xC3\xBC" "fe B\x81ro \xC3\xA4");
}

}  // namespace
}  // namespace wochlauf::check
