// Whether anyone but the user who runs the tool can change a file before it
// is read. The schedule's commands run as that user, so a schedule that
// others can write, or put in its place, runs their commands with the user's
// rights. Each host says what it found (HostFiles::trustworthy); the wording
// for the run and the checker is made here, so both say the same.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf {

enum class TrustGap {
  None,
  FileOwner,          // the file belongs to another user
  FileWritable,       // group or others may write the file (its mode)
  FileAccessEntry,    // its access list lets everyone or all users write it
  DirectoryOwner,     // its directory belongs to another user
  DirectoryWritable,  // others may replace names in its directory
};

struct FileTrust {
  TrustGap gap = TrustGap::None;
  // The file or directory the gap is in, as the user would name it.
  std::string where;
  // Its owner as the system names the account.
  std::string owner;
  // Its mode as ls shows it ("-rw-rw-rw-"), or for an access list the
  // account that may write ("Jeder").
  std::string rights;
  // The user who runs the tool, for the remedy that makes the file theirs.
  std::string user;
  // The remedy is Windows' (takeown, icacls) rather than chown and chmod.
  bool windows = false;

  bool trusted() const { return gap == TrustGap::None; }
};

// "Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: andere Benutzer koennen sie
// aendern (Eigentuemer ann, Rechte -rw-rw-rw-)". No full stop: the run adds
// what became of it. ASCII for the run, as every text of its error output;
// the checker writes its own texts in code page 437 and asks for real umlauts.
enum class Spelling { Ascii, CodePage437 };
std::string untrustedText(std::string_view name, const FileTrust& trust,
                          Spelling spelling = Spelling::Ascii);

// The command that closes the gap: "chmod go-w WOCHLAUF.PRG".
std::string trustRemedy(std::string_view name, const FileTrust& trust);

}  // namespace wochlauf
