/*
 * Checks the parser of drive and directory commands on text alone, without touching a real
 * directory. One table holds lines that the host carries out or passes on, the other lines that it
 * must refuse. Each row goes through parseDirectoryCommand, and the resulting fields are compared
 * with the row, so a new form of the command needs only a new row.
 */
#include "host/win32/directory.h"

#include <gtest/gtest.h>

#include <string>

namespace wochlauf::win32 {
namespace {

using Kind = DirectoryCommand::Kind;

// Covers the three kinds other than Refused. The near misses matter as much as the hits:
// "cdrom.exe" passes on because 'r' cannot follow the word "cd", and "C:x.exe" because 'x' cannot
// follow a drive.
TEST(DirectoryCommandParse, RecognisesWhatTheHostMustDoItself) {
  struct Case {
    const char* text;
    Kind kind;
    // Fields that do not belong to the kind keep their defaults. So "cd /d D:" expects
    // selectsDrive false: it becomes a SelectDrive command, which carries the letter alone.
    char drive;
    const char* path;
    bool selectsDrive;
  };
  const Case cases[] = {
      {"C:", Kind::SelectDrive, 'C', "", false},
      {"  d:  ", Kind::SelectDrive, 'D', "", false},
      {"cd C:\\WORK", Kind::ChangeDirectory, 0, "C:\\WORK", false},
      {"CD   C:\\MEINE DATEN  ", Kind::ChangeDirectory, 0, "C:\\MEINE DATEN", false},
      {"cd \"C:\\Program Files\\App\"", Kind::ChangeDirectory, 0, "C:\\Program Files\\App", false},
      {"chdir \\TOOLS", Kind::ChangeDirectory, 0, "\\TOOLS", false},
      {"ChDir ..", Kind::ChangeDirectory, 0, "..", false},
      {"cd..", Kind::ChangeDirectory, 0, "..", false},
      {"cd\\", Kind::ChangeDirectory, 0, "\\", false},
      {"cd D:TOOLS", Kind::ChangeDirectory, 0, "D:TOOLS", false},
      {"cd /d D:\\X", Kind::ChangeDirectory, 0, "D:\\X", true},
      {"CD /D \"d:\\a b\"", Kind::ChangeDirectory, 0, "d:\\a b", true},
      // Inside double quotes a metacharacter is part of the name.
      {"cd \"C:\\Filme\\Tom & Jerry\"", Kind::ChangeDirectory, 0, "C:\\Filme\\Tom & Jerry", false},
      {"cd \"C:\\a|b<c>d^e\"", Kind::ChangeDirectory, 0, "C:\\a|b<c>d^e", false},
      {"cd C:\\\"Tom & Jerry\"\\x", Kind::ChangeDirectory, 0, "C:\\Tom & Jerry\\x", false},
      {"cd /d D:", Kind::SelectDrive, 'D', "", false},
      // Left to cmd.exe: showing a directory, other programs and lines that
      // start with one.
      {"", Kind::PassOn, 0, "", false},
      {"cd", Kind::PassOn, 0, "", false},
      {"cd ", Kind::PassOn, 0, "", false},
      {"cd D:", Kind::PassOn, 0, "", false},
      {"cd /d", Kind::PassOn, 0, "", false},
      {"cdrom.exe", Kind::PassOn, 0, "", false},
      {"dir >wochlauf.dum", Kind::PassOn, 0, "", false},
      {"echo x & cd C:\\X", Kind::PassOn, 0, "", false},
      {"cd >where.txt", Kind::PassOn, 0, "", false},
      {"cd D: & dir", Kind::PassOn, 0, "", false},
      {"1:", Kind::PassOn, 0, "", false},
      {"C:\\TOOLS\\SCAN.EXE /A", Kind::PassOn, 0, "", false},
      {"C:x.exe", Kind::PassOn, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DirectoryCommand command = parseDirectoryCommand(c.text);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.drive, c.drive);
    // Quotes are dropped wherever they stand, not just at the ends: C:\"Tom & Jerry"\x becomes
    // C:\Tom & Jerry\x.
    EXPECT_EQ(command.path, c.path);
    EXPECT_EQ(command.selectsDrive, c.selectsDrive);
    // A reason belongs to Refused alone, so every row of this table must leave it empty.
    EXPECT_EQ(command.reason, "");
  }
}

// A change the host does not make itself is never handed to a child cmd.exe
// (whose change is lost when it ends) to be reported as made: it is refused,
// with a reason that names the line and what stands in the way.
TEST(DirectoryCommandParse, RefusesAChangeInAFormTheHostDoesNotCarryOut) {
  // The mark that is named is the first one outside quotes. In the row with "C:\X & "Y & Z the
  // first & is quoted, the second quote ends that stretch, and the & after Y is the one that
  // counts.
  const struct {
    const char* text;
    // Just the middle of the message; the fixed words around it and the final full stop are added
    // in the comparison below.
    const char* why;
  } cases[] = {
      {"cd C:\\Tom&Jerry", "\"&\" ausserhalb von Anfuehrungszeichen"},
      {"cd C:\\X >nul", "\">\" ausserhalb von Anfuehrungszeichen"},
      {"cd C:\\a^b", "\"^\" ausserhalb von Anfuehrungszeichen"},
      {"cd \"C:\\Tom & Jerry\" & dir", "\"&\" ausserhalb von Anfuehrungszeichen"},
      {"cd \"C:\\X\">nul", "\">\" ausserhalb von Anfuehrungszeichen"},
      {"cd \"C:\\X & \"Y & Z", "\"&\" ausserhalb von Anfuehrungszeichen"},
      {"chdir C:\\X|more", "\"|\" ausserhalb von Anfuehrungszeichen"},
      {"C:&dir", "\"&\" ausserhalb von Anfuehrungszeichen"},
      {"C: x", "nach dem Laufwerk steht noch etwas"},
      {"cd /?", "den Schalter /? kennt der Wechsel hier nicht"},
      {"cd /x C:\\X", "den Schalter /x kennt der Wechsel hier nicht"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const DirectoryCommand command = parseDirectoryCommand(c.text);
    EXPECT_EQ(command.kind, Kind::Refused);
    // The parser quotes the line after trimming it, so a row with blanks at either end would not
    // match its own text here.
    EXPECT_EQ(command.reason,
              std::string("Der Wechsel \"") + c.text + "\" wird nicht ausgefuehrt: " + c.why + ".");
  }
}
}  // namespace
}  // namespace wochlauf::win32
