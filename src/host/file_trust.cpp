#include "host/file_trust.h"

namespace wochlauf {
namespace {

std::string word(std::string_view name) {
  const std::string text(name);
  return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

// The owner, and the mode or the entry that lets others write, where known.
std::string findings(const FileTrust& trust) {
  std::string text = " (Eigentuemer " + trust.owner;
  if (!trust.rights.empty())
    text += (trust.gap == TrustGap::FileAccessEntry ? ", Schreibrecht fuer " : ", Rechte ") +
            trust.rights;
  return text + ")";
}

}  // namespace

std::string untrustedText(std::string_view name, const FileTrust& trust) {
  std::string why;
  switch (trust.gap) {
    case TrustGap::None: return {};
    case TrustGap::FileOwner: why = "sie gehoert einem anderen Benutzer"; break;
    case TrustGap::FileWritable:
    case TrustGap::FileAccessEntry: why = "andere Benutzer koennen sie aendern"; break;
    case TrustGap::DirectoryOwner:
      why = "ihr Verzeichnis " + trust.where + " gehoert einem anderen Benutzer";
      break;
    case TrustGap::DirectoryWritable:
      why = "andere Benutzer koennen sie im Verzeichnis " + trust.where + " ersetzen";
      break;
  }
  return "Die Datei " + std::string(name) + " wird nicht ausgefuehrt: " + why + findings(trust);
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
      return "chmod go-w " + directory + " (oder chmod +t " + directory + ")";
  }
  return {};
}

}  // namespace wochlauf
