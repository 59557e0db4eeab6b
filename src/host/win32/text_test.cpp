#include "host/win32/text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace wochlauf::win32 {
namespace {

TEST(OemText, APathComesBackWhole) {
  // Umlauts, a blank and a length that is not the byte count: every code
  // page a console may be set to (437, 850, 1252, 65001) holds these.
  const std::wstring path = L"C:\\Gr\u00fc\u00dfe\\a b\\\u00c4nderung.bat";
  const std::string oem = toOem(path);
  EXPECT_FALSE(oem.empty());
  EXPECT_EQ(fromOem(oem), path);
  EXPECT_EQ(fromOem(""), L"");
  EXPECT_EQ(toOem(L""), "");
}

TEST(OemText, ACodePageTheSystemCannotConvertToLeavesTheTextAsItIs) {
  const std::string prompt = "dr\x81" "cken";
  EXPECT_EQ(recode437(prompt, 12345), prompt);
  EXPECT_EQ(recode437("", CP_UTF8), "");
}

// Appended, the recoded text follows what the caller holds, in every case
// the plain form has: the same page, no console, another page, one the
// system cannot convert to.
TEST(OemText, RecodedTextAppendsToWhatTheCallerHolds) {
  const std::string prompt = "dr\x81" "cken";
  for (unsigned codePage : {0u, 437u, 850u, 1252u, 65001u, 12345u}) {
    std::string out = "vor ";
    appendRecoded437(out, prompt, codePage);
    EXPECT_EQ(out, "vor " + recode437(prompt, codePage)) << codePage;
  }
  EXPECT_EQ(recode437(prompt, 65001), "dr\xC3\xBC" "cken");
  EXPECT_EQ(recode437(prompt, 850), prompt);
}

TEST(SystemReason, TheSystemsWordsWithoutTheLineEndOrANumberForAnUnknownCode) {
  const std::string known = systemReason(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(known.empty());
  EXPECT_NE(known, "Systemfehler 2");
  const char last = known.back();
  EXPECT_TRUE(last != '\r' && last != '\n' && last != ' ') << "\"" << known << "\"";
  EXPECT_EQ(systemReason(0x2000ABCDul), "Systemfehler " + std::to_string(0x2000ABCDul));
}

}  // namespace
}  // namespace wochlauf::win32
