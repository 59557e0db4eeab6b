/*
 * Compares the whole refusal sentence and the whole remedy for each kind of gap, with Windows rows
 * for the ones whose wording differs there. The rows are built by found(), which fixes the owner
 * and the user, so a row states only its gap, place, rights and platform.
 */
#include "host/file_trust.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf {
namespace {

// Owner and user differ on purpose: the sentence must name the one and chown the other, so a
// mix-up of the two fields shows as a failed comparison.
FileTrust found(TrustGap gap, std::string where, std::string rights, bool windows = false) {
  FileTrust trust;
  trust.gap = gap;
  trust.where = std::move(where);
  trust.owner = windows ? "VORDEFINIERT\\Gast" : "nobody";
  trust.rights = std::move(rights);
  trust.user = "ann";
  trust.windows = windows;
  return trust;
}

// Each gap names the file, what others can do, the owner and the rights, and
// a remedy that is a command the user can type as it stands.
TEST(FileTrust, EachGapIsSaidWithItsRemedy) {
  // The row with "/srv/mein plan" expects the path bare in the sentence but quoted in the command.
  // The takeown row has empty rights, so its parentheses hold the owner alone.
  const struct {
    FileTrust trust;
    const char* text;
    const char* remedy;
  } cases[] = {
      {found(TrustGap::FileWritable, "WOCHLAUF.PRG", "-rw-rw-rw-"),
       "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: andere Benutzer koennen sie aendern "
       "(Eigentuemer nobody, Rechte -rw-rw-rw-)",
       "chmod go-w WOCHLAUF.PRG"},
      {found(TrustGap::FileOwner, "WOCHLAUF.PRG", "-rw-r--r--"),
       "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: sie gehoert einem anderen Benutzer "
       "(Eigentuemer nobody, Rechte -rw-r--r--)",
       "chown ann WOCHLAUF.PRG"},
      {found(TrustGap::DirectoryWritable, "/srv/plan", "drwxrwxrwx"),
       "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: andere Benutzer koennen sie im "
       "Verzeichnis /srv/plan ersetzen (Eigentuemer nobody, Rechte drwxrwxrwx)",
       "chmod go-w /srv/plan (oder chmod +t /srv/plan)"},
      {found(TrustGap::DirectoryOwner, "/srv/mein plan", "drwxr-xr-x"),
       "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: ihr Verzeichnis /srv/mein plan "
       "gehoert einem anderen Benutzer (Eigentuemer nobody, Rechte drwxr-xr-x)",
       "chown ann \"/srv/mein plan\""},
      {found(TrustGap::FileOwner, "WOCHLAUF.PRG", "", true),
       "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: sie gehoert einem anderen Benutzer "
       "(Eigentuemer VORDEFINIERT\\Gast)",
       "takeown /f WOCHLAUF.PRG"},
      {found(TrustGap::FileAccessEntry, "WOCHLAUF.PRG", "Jeder", true),
       "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: andere Benutzer koennen sie aendern "
       "(Eigentuemer VORDEFINIERT\\Gast, Schreibrecht fuer Jeder)",
       "icacls WOCHLAUF.PRG /inheritance:d, dann icacls WOCHLAUF.PRG /remove:g *S-1-1-0 "
       "*S-1-5-32-545"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remedy);
    EXPECT_FALSE(c.trust.trusted());
    // The spelling is left at its default, hence "ue" and "oe" in the expected texts.
    EXPECT_EQ(untrustedText("WOCHLAUF.PRG", c.trust), c.text);
    EXPECT_EQ(trustRemedy("WOCHLAUF.PRG", c.trust), c.remedy);
  }
  // A FileTrust nobody filled in has no gap and so counts as trusted.
  EXPECT_TRUE(FileTrust{}.trusted());
}

}  // namespace
}  // namespace wochlauf
