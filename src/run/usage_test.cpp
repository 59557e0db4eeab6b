/*
 * Runs both writers against a scripted host and checks the recorded console lines, taking the
 * expected build values from build_info so that the tests hold for differently configured builds.
 */
#include "run/usage.h"

#include <gtest/gtest.h>

#include <string>

#include "build_info.h"
#include "support/scripted_host.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;

TEST(Usage, FitsTheConsoleAndShowsItsUmlautsOnEither) {
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8 console" : "code page 437 console");
    ScriptedHost host;
    host.utf8Console = utf8;
    writeUsage(host);
    ASSERT_FALSE(host.console.empty());
    // The last line names the documentation wherever the build put it.
    const std::string documentation = std::string("Anleitung: ") + build_info::kWebAddress;
    EXPECT_EQ(host.console.back().text, documentation);
    for (const auto& event : host.console) {
      EXPECT_EQ(event.kind, ScriptedHost::Kind::Line);
      // The length of this line depends on the build's address, so it is exempt from the width
      // limit; a "Handbuch" line is not.
      if (event.text == documentation) continue;
      // One column per character: a UTF-8 sequence's continuation bytes take none.
      std::size_t columns = 0;
      // In UTF-8 "ü" is C3 BC: C3 counts, BC masks to 80 and does not, giving one column. In code
      // page 437 it is the single byte 81, which also masks to 80, so there every byte must count.
      for (const char c : event.text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 || !utf8) ++columns;
      EXPECT_LT(columns, 80u) << event.text;
    }
    const std::string transcript = host.transcript();
    // The literal is split after \x81 because the "be" that follows would be read as further hex
    // digits.
    EXPECT_NE(transcript.find(utf8 ? "\xC3\xBC" "bergehen (u)" : "\x81" "bergehen (u)"),
              std::string::npos);
    EXPECT_NE(transcript.find(utf8 ? "h\xC3\xA4lt an" : "h\x84lt an"), std::string::npos);
    const std::string manPages = build_info::kManPages;
    // Compares two truths: the line must appear exactly when the build names manual pages.
    EXPECT_EQ(transcript.find("Handbuch: " + manPages + "\n") != std::string::npos,
              !manPages.empty());
  }
}

TEST(Usage, VersionLines) {
  ScriptedHost host;
  writeVersion(host, "1.05");
  const std::string source = build_info::kSourceVersion;
  EXPECT_EQ(host.transcript(),
            "wochlauf 1.05\n" + (source.empty() ? "" : "Quellstand " + source + "\n"));
  EXPECT_TRUE(host.commands.empty());
}

}  // namespace
}  // namespace wochlauf
