/*
 * Pins the failure sentences word for word, one row per action, and then walks the whole reason
 * enumeration to see that each reason has wording of its own. A changed text in reasonText or
 * fileFailureText has to be changed here too.
 */
#include "host/file_failure.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace wochlauf {
namespace {

TEST(FileFailure, TheSentenceNamesFileActionAndReason) {
  const struct {
    FileAction action;
    const char* text;
  } cases[] = {
      {FileAction::Open, "Die Datei A.PRG kann nicht geoeffnet werden: Keine Berechtigung"},
      {FileAction::OpenForWriting,
       "Die Datei A.PRG kann nicht zum Schreiben geoeffnet werden: Keine Berechtigung"},
      {FileAction::Read, "Die Datei A.PRG kann nicht gelesen werden: Keine Berechtigung"},
      {FileAction::Write, "Die Datei A.PRG kann nicht beschrieben werden: Keine Berechtigung"},
      {FileAction::Create, "Die Datei A.PRG kann nicht angelegt werden: Keine Berechtigung"},
      {FileAction::Delete, "Die Datei A.PRG kann nicht geloescht werden: Keine Berechtigung"},
      {FileAction::Close, "Die Datei A.PRG kann nicht geschlossen werden: Keine Berechtigung"},
  };
  // Goes through the FileReason overload, so the lookup in reasonText is covered as well.
  for (const auto& c : cases) {
    EXPECT_EQ(fileFailureText("A.PRG", c.action, FileReason::NoPermission), c.text);
  }
  // A code without a reason of its own is a German sentence all the same.
  EXPECT_EQ(fileFailureText("B", FileAction::Read, systemError(116, "Stale file handle")),
            "Die Datei B kann nicht gelesen werden: Systemfehler 116 (Stale file handle)");
  EXPECT_EQ(systemError(5, ""), "Systemfehler 5");
}

TEST(FileFailure, EveryReasonHasItsOwnGermanAsciiText) {
  std::set<std::string> seen;
  // Relies on the reasons being numbered from 0 without gaps and on kLastFileReason naming the
  // last; a reason added behind it would go untested.
  for (int i = 0; i <= static_cast<int>(kLastFileReason); ++i) {
    const std::string text(reasonText(static_cast<FileReason>(i)));
    EXPECT_TRUE(seen.insert(text).second) << "twice: " << text;
    EXPECT_NE(text, "Unbekannter Fehler");
    for (const char c : text) {
      // Holds for signed and unsigned char: a byte above 127 is either negative or too large.
      EXPECT_TRUE(c >= 32 && c < 127) << "not plain ASCII: " << text;
    }
  }
}

}  // namespace
}  // namespace wochlauf
