/*
 * Turns a FileTrust into the refusal sentence and the command that goes with it. Both functions
 * switch on the same gap: untrustedText joins the cause with the owner and rights from findings,
 * while trustRemedy picks the command by gap and, for a foreign file owner, by platform. A new gap
 * needs a case in both.
 */
#include "host/file_trust.h"

#include "host/ascii.h"

namespace wochlauf {
namespace {

// For the commands only, where a blank would split a path in two; the sentence shows names bare.
std::string word(std::string_view name) { return quotedWhenBlank(std::string(name)); }

// The owner, and the mode or the entry that lets others write, where known.
std::string findings(const FileTrust& trust, bool umlauts) {
  // The hex escapes are the code page 437 bytes of the umlauts.
  std::string text = (umlauts ? " (Eigent\x81mer " : " (Eigentuemer ") + trust.owner;
  if (!trust.rights.empty())
    text += (trust.gap == TrustGap::FileAccessEntry
                 ? (umlauts ? ", Schreibrecht f\x81r " : ", Schreibrecht fuer ")
                 : ", Rechte ") +
            trust.rights;
  return text + ")";
}

}  // namespace

std::string untrustedText(std::string_view name, const FileTrust& trust, Spelling spelling) {
  const bool umlauts = spelling == Spelling::CodePage437;
  const std::string belongs =
      umlauts ? " geh\x94rt einem anderen Benutzer" : " gehoert einem anderen Benutzer";
  const std::string others =
      umlauts ? "andere Benutzer k\x94nnen sie " : "andere Benutzer koennen sie ";
  std::string why;
  switch (trust.gap) {
    // No gap gives an empty text, and trustRemedy likewise gives an empty command.
    case TrustGap::None: return {};
    case TrustGap::FileOwner: why = "sie" + belongs; break;
    case TrustGap::FileWritable:
    // Mode and access list share this cause; findings tells them apart by "Rechte" or
    // "Schreibrecht fuer".
    case TrustGap::FileAccessEntry: why = others + (umlauts ? "\x84ndern" : "aendern"); break;
    case TrustGap::DirectoryOwner:
      why = "ihr Verzeichnis " + trust.where + belongs;
      break;
    case TrustGap::DirectoryWritable:
      why = others + "im Verzeichnis " + trust.where + " ersetzen";
      break;
  }
  return "Die Datei " + std::string(name) +
         (umlauts ? " wird nicht ausgef\x81hrt: " : " wird nicht ausgefuehrt: ") + why +
         findings(trust, umlauts);
}

std::string trustRemedy(std::string_view name, const FileTrust& trust) {
  const std::string file = word(name);
  const std::string directory = word(trust.where);
  switch (trust.gap) {
    case TrustGap::None: break;
    case TrustGap::FileOwner:
      return trust.windows ? "takeown /f " + file : "chown " + trust.user + " " + file;
    case TrustGap::FileWritable: return "chmod go-w " + file;
    case TrustGap::FileAccessEntry:
      // Everyone and Users by their well-known SIDs, which every language of
      // the system reads alike; inherited entries must be made the file's
      // own before they can be removed.
      return "icacls " + file + " /inheritance:d, dann icacls " + file +
             " /remove:g *S-1-1-0 *S-1-5-32-545";
    case TrustGap::DirectoryOwner: return "chown " + trust.user + " " + directory;
    case TrustGap::DirectoryWritable:
      // With the sticky bit others may still create files there, but cannot rename or delete those
      // of another owner.
      return "chmod go-w " + directory + " (oder chmod +t " + directory + ")";
  }
  return {};
}

}  // namespace wochlauf
