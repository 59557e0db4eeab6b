/*
 * Runs the interpreter against a scratch directory tree and checks three views of each command:
 * the process's real working directory, the directory the interpreter reports in drive-letter
 * form, and the files, messages and child starts it leaves behind. The fixture maps the drives,
 * and make() moves the process to the start directory before it builds an interpreter whose
 * callbacks record into the fixture. The working directory belongs to the whole process, so each
 * interpreter test goes through make() before it issues commands. Tests of splitWords and
 * formatListing need no tree and compare plain values.
 */
#include "host/posix/interpreter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host/host_services.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::EnvVar;
using testing::ScratchDir;

// Asks the operating system, not the interpreter, so a test notices when the directory an
// interpreter reports and the one the process is in drift apart.
std::string cwd() { return std::filesystem::current_path().string(); }

// Quotes group without ending a word: d"e f" is one word, "de f". A pair of quotes with nothing
// inside still yields an empty word, while blanks alone yield none.
TEST(SplitWords, BlanksSeparateAndDoubleQuotesGroup) {
  EXPECT_EQ(splitWords(" a  \"b c\" d\"e f\" \"\""),
            (std::vector<std::string>{"a", "b c", "de f", ""}));
  EXPECT_TRUE(splitWords("   ").empty());
}

// A directory tree with two drives: C: is the file system's root, D: is the
// tree's "data" directory.
class InterpreterTest : public ::testing::Test {
 protected:
  // D: lies inside C:, so a directory under "data" has two possible drive forms, and the tests can
  // tell which one is chosen. With C: at "/", a backslash path and a slash path from the root name
  // the same place; tests that need them to differ replace the map before calling make().
  InterpreterTest() {
    dir.mkdir("a/b");
    dir.mkdir("My Dir");
    dir.mkdir("data/in");
    dir.write("file.txt", "x");
    drives.map('C', "/");
    drives.map('D', dir / "data");
  }

  // The start directory must exist, since current_path throws otherwise. It is entered first so
  // that process and interpreter begin in agreement. The callbacks hold this fixture's address, so
  // the interpreter must not outlive the test that made it.
  Interpreter make(const std::string& start) {
    std::filesystem::current_path(start);
    InterpreterIo io;
    // Counts the starts of children; built-ins such as cd and dir are expected to leave the number
    // as it was.
    io.beforeChild = [this] { ++childrenStarted; };
    io.afterChild = [] {};
    io.error = [this](const std::string& line) { errors.push_back(line); };
    io.output = [this](const std::string& line) { output.push_back(line); };
    return Interpreter(drives, start, io);
  }

  ScratchDir dir;
  DriveMap drives;
  // make() does not empty this or the output list, so messages of several interpreters in one test
  // add up. Loops that expect an exact content clear it first.
  std::vector<std::string> errors;
  std::vector<std::string> output;
  int childrenStarted = 0;
};

// "data/in" could also be shown as a path below C:, whose root contains it. The deeper mapping
// wins, giving D:\in, and that also decides the drive the interpreter starts on.
TEST_F(InterpreterTest, StartsOnTheDriveThatShowsTheStartDirectory) {
  EXPECT_EQ(make(dir / "a").currentDirectory(), dir.driveForm("a"));
  Interpreter onD = make(dir / "data/in");
  EXPECT_EQ(onD.currentDrive(), 'D');
  EXPECT_EQ(onD.currentDirectory(), "D:\\in");
}

// Relative text starts at "a", the interpreter's directory. Text with a letter but no slash, such
// as "D:in", starts at that drive's own directory, which is still its root here. Surplus ".."
// steps stop at the drive's root: D:\in\..\..\.. ends at "data", although the file system goes on
// above it.
TEST_F(InterpreterTest, ResolvesDriveLetterAndRelativePaths) {
  Interpreter sh = make(dir / "a");
  const struct {
    const char* text;
    char drive;
    std::string path;
  } cases[] = {
      {"b", 'C', dir / "a/b"},
      {"..", 'C', dir.path()},
      {"..\\My Dir", 'C', dir / "My Dir"},
      {"\"..\\My Dir\"", 'C', dir / "My Dir"},
      {"\\", 'C', "/"},
      {"/", 'C', "/"},
      {"C:\\tmp", 'C', "/tmp"},
      {"c:/tmp", 'C', "/tmp"},
      {"\\..\\..", 'C', "/"},
      {"D:", 'D', dir / "data"},
      {"d:\\in", 'D', dir / "data/in"},
      {"D:in", 'D', dir / "data/in"},
      {"D:\\in\\..\\..\\..", 'D', dir / "data"},  // never above the drive's root
  };
  for (const auto& c : cases) {
    const auto resolved = sh.resolve(c.text);
    // Has to end the test on failure, because the next lines dereference the result.
    ASSERT_TRUE(resolved) << c.text;
    EXPECT_EQ(resolved->drive, c.drive) << c.text;
    EXPECT_EQ(resolved->path, c.path) << c.text;
  }
  // A letter without a mapping gives no result instead of falling back to the current drive.
  EXPECT_FALSE(sh.resolve("Q:\\x"));
}

// The steps build on each other: each starts where the one before it ended, so "CD .." is right
// only after "cd a", and reordering the table changes the expected paths. The command word is
// taken in any case, and "cd.." needs no blank.
TEST_F(InterpreterTest, CdFormsChangeTheDirectoryOfTheToolItself) {
  Interpreter sh = make(dir.path());
  const struct {
    const char* command;
    std::string expected;
  } steps[] = {
      {"cd a", dir / "a"},
      {"CD ..", dir.path()},
      {"chdir \"My Dir\"", dir / "My Dir"},
      {"cd..", dir.path()},
      {"cd a\\b", dir / "a/b"},
      {"Cd \\", "/"},
      {"cd /tmp", "/tmp"},
  };
  for (const auto& step : steps) {
    sh.run(step.command);
    EXPECT_EQ(cwd(), step.expected) << step.command;
    EXPECT_EQ(sh.currentDirectory(), *drives.toDriveForm(step.expected)) << step.command;
  }
  // The blank in "My Dir" needs no quotes, as cd takes the rest of the line as one name. Quotes
  // are accepted too, and blanks after them are dropped, as the next command shows.
  sh.run("cd " + dir.driveForm("My Dir"));
  EXPECT_EQ(cwd(), dir / "My Dir");
  sh.run("cd \"" + dir.driveForm("a") + "\"  ");
  EXPECT_EQ(cwd(), dir / "a");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(childrenStarted, 0) << "cd is a built-in, not a child";
}

// "cd D:" counts as a question as well: it prints the directory D: remembers and does not switch
// to it.
TEST_F(InterpreterTest, CdAlonePrintsTheCurrentDirectory) {
  Interpreter sh = make(dir / "a");
  sh.run("cd");
  sh.run("  CHDIR  ");
  sh.run("cd D:");
  EXPECT_EQ(output, (std::vector<std::string>{dir.driveForm("a"), dir.driveForm("a"), "D:\\"}));
}

// Covers a missing name, a file where a directory is needed, and an unmapped letter both as a cd
// target and as a drive switch. In each case the process and the interpreter must both still be in
// "a".
TEST_F(InterpreterTest, CdToAMissingDirectoryChangesNothing) {
  Interpreter sh = make(dir / "a");
  for (const char* command : {"cd nowhere", "cd ..\\file.txt", "cd Q:\\x", "Q:", "cd Q:"}) {
    errors.clear();
    // The caller learns that the change did not take effect.
    EXPECT_EQ(sh.run(command), CommandOutcome::ChangeFailed) << command;
    ASSERT_EQ(errors.size(), 1u) << command;
    EXPECT_EQ(cwd(), dir / "a") << command;
    EXPECT_EQ(sh.currentDirectory(), dir.driveForm("a")) << command;
  }
  // The message repeats the name as typed and adds the system's reason in German. For an unknown
  // drive the letter is shown in upper case, even when typed as "q:".
  errors.clear();
  sh.run("cd nowhere");
  EXPECT_EQ(errors[0], std::string("Ungueltiges Verzeichnis - nowhere: ") + "Datei oder Verzeichnis nicht vorhanden");
  errors.clear();
  sh.run("q:");
  EXPECT_EQ(errors[0], "Laufwerk Q: ist nicht vorhanden.");
}

// The outcome speaks of directory changes alone: "false" ends with a failing status and "call
// nothere.bat" finds no batch, yet both count as Ran. The commands run in sequence, so "cd \in"
// applies to D: because "D:" came before it.
TEST_F(InterpreterTest, ChangesThatTookEffectAndOtherCommandsRan) {
  Interpreter sh = make(dir / "a");
  for (const char* command : {"cd b", "cd", "cd D:", "D:", "cd \\in", "C:", "", "   ", "dir >x.txt",
                              "true", "false", "cd", "call nothere.bat"}) {
    if (std::string(command).empty()) continue;  // would start an interactive shell
    EXPECT_EQ(sh.run(command), CommandOutcome::Ran) << command;
  }
}

// Naming another drive in cd moves that drive's remembered directory, and typing the letter later
// enters it. C: keeps its place meanwhile, so " C: " leads back to the start directory; the blanks
// around the letter do no harm.
TEST_F(InterpreterTest, EachDriveKeepsItsOwnDirectory) {
  Interpreter sh = make(dir.path());
  sh.run("cd D:\\in");  // another drive: the tool stays where it is
  EXPECT_EQ(cwd(), dir.path());
  EXPECT_EQ(sh.directoryOf('D'), dir / "data/in");
  sh.run("d:");
  EXPECT_EQ(cwd(), dir / "data/in");
  EXPECT_EQ(sh.currentDirectory(), "D:\\in");
  sh.run("cd ..");
  EXPECT_EQ(sh.currentDirectory(), "D:\\");
  sh.run(" C: ");
  EXPECT_EQ(cwd(), dir.path());
  EXPECT_EQ(sh.currentDirectory(), dir.driveForm());
  EXPECT_TRUE(errors.empty());
}

// An entry that removed the directory it ran in leaves the drive usable: the
// change lands in the nearest directory above that is still there, and a
// later cd goes where it says. Above the drive's root it never looks.
TEST_F(InterpreterTest, ADriveWhoseDirectoryIsGoneLandsAboveIt) {
  const struct {
    const char* name;
    const char* remembered;  // below the scratch directory: the drive's current one
    const char* removed;     // what the entry took away
    bool file;               // a file stands there instead
    char drive;
    std::optional<std::string> landing;  // none: the change is refused
  } cases[] = {
      {"its parent", "a/b", "a/b", false, 'C', dir / "a"},
      {"two levels up", "a/b", "a", false, 'C', dir.path()},
      {"a file in its place", "a/b", "a/b", true, 'C', dir / "a"},
      {"up to the drive's root", "data/in/deep", "data/in", false, 'D', dir / "data"},
      {"not above the drive's root", "data/in/deep", "data", false, 'D', std::nullopt},
  };
  // Each round makes the drive remember a directory, removes it behind the interpreter's back, and
  // then types the drive letter again to see where it lands.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.mkdir(c.remembered);
    Interpreter sh = make(dir.path());
    const std::string letter{c.drive, ':'};
    // For D: this sets the remembered directory without moving, and for C: it moves at once.
    // Typing the letter next brings both kinds of case into the directory that will vanish.
    sh.run(c.drive == 'D' ? "cd D:\\in\\deep" : "cd a\\b");
    sh.run(letter);
    ASSERT_EQ(cwd(), dir / c.remembered);
    sh.run("C:");  // away from the other drive, for its case
    // Takes the process out of the tree about to be removed without telling the interpreter, which
    // therefore still remembers the old directory.
    std::filesystem::current_path(dir.path());
    std::filesystem::remove_all(dir / c.removed);
    if (c.file) dir.write(c.removed, "x");
    errors.clear();
    // Here "data" itself is gone, so D: has no root left. The scratch directory above it exists,
    // but it lies outside the drive and must not be used; the message names the remembered
    // directory.
    if (!c.landing) {
      EXPECT_EQ(sh.run(letter), CommandOutcome::ChangeFailed);
      EXPECT_EQ(errors, (std::vector<std::string>{
                            "Wechsel nach D:\\in\\deep nicht moeglich: "
                            "Datei oder Verzeichnis nicht vorhanden"}));
      EXPECT_EQ(cwd(), dir.path());
      continue;
    }
    EXPECT_EQ(sh.run(letter), CommandOutcome::Ran);
    EXPECT_EQ(errors, std::vector<std::string>{});
    // Both the process and the drive's remembered directory must move to the landing place, or the
    // next relative path would start from a directory that is gone.
    EXPECT_EQ(cwd(), *c.landing);
    EXPECT_EQ(sh.directoryOf(c.drive), *c.landing);
    // When the current drive is D:, this cd changes what C: remembers and leaves the process where
    // it is. That is why the check asks for the directory of C: and not for cwd().
    EXPECT_EQ(sh.run("cd " + dir.driveForm("My Dir")), CommandOutcome::Ran);
    EXPECT_EQ(sh.directoryOf('C'), dir / "My Dir");
    // Clears the file that one case puts in place of "a/b", so a later mkdir of that path can
    // succeed. Where nothing stands there, remove just returns false.
    std::filesystem::remove(dir / c.removed);
  }
}

// The batch and the redirections use relative names, so a file found under "data" proves that the
// command ran in the root of D:.
TEST_F(InterpreterTest, ADriveNotVisitedYetIsCurrentAtItsRoot) {
  dir.write("data/run.bat", "pwd > called.txt\n");
  // Each command is the first one after a switch to the fresh drive D:.
  const struct {
    const char* command;
    const char* current;   // the current directory after it
    const char* file;      // what it wrote under the drive's root
    std::string contains;
  } cases[] = {
      {"pwd > here.txt", "D:\\", "here.txt", dir / "data" + "\n"},
      {"call run.bat", "D:\\", "called.txt", dir / "data" + "\n"},
      {"dir > listing.txt", "D:\\", "listing.txt", "\r\n Verzeichnis von D:\\\r\n"},
      {"cd in", "D:\\in", nullptr, ""},
      {"cd", "D:\\", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // A new interpreter for each case makes D: unvisited again; with a shared one, "cd in" would
    // change the starting point of the case after it.
    Interpreter sh = make(dir.path());
    sh.run("D:");
    EXPECT_EQ(cwd(), dir / "data");
    sh.run(c.command);
    EXPECT_EQ(sh.currentDirectory(), c.current);
    if (c.file != nullptr) {
      EXPECT_NE(dir.read(std::string("data/") + c.file).find(c.contains), std::string::npos);
    }
  }
  // The list spans all five interpreters, so a single entry also shows that the other four
  // commands printed nothing through this callback.
  EXPECT_EQ(output, std::vector<std::string>{"D:\\"}) << "what cd alone shows";
  EXPECT_TRUE(errors.empty());
}

// Splits at CR LF and drops the pair. A rest without it is kept with a marker, so it cannot pass
// for a proper line: "a\r\nb" gives "a" and "<no CR LF>b". A lone LF stays inside its line for the
// caller to find, and empty input gives no lines.
std::vector<std::string> crLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("<no CR LF>" + bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The listing is built by hand, so dates, sizes and free space are fixed and the whole text can be
// compared to the byte, column padding included.
TEST(FormatListing, WritesHeaderEntriesAndCountsInColumns) {
  struct Case {
    const char* name;
    Listing listing;
    std::string expected;
  };
  const std::string header = "\r\n Datentraeger in Laufwerk C: hat keine Bezeichnung.\r\n"
                             " Verzeichnis von C:\\WORK\r\n\r\n";
  // In the second case the two files add up to 1234567 + 5 = 1.234.572 bytes, while "." and ".."
  // count as directories. The last number of each listing is the free space; 9876543210 does not
  // fit in 32 bits. The final case has no letter and prints "?" both as drive and as directory.
  const Case cases[] = {
      {"empty directory",
       {"C:\\WORK", {}, 0},
       header + "               0 Datei(en),              0 Bytes\r\n"
                "               0 Verzeichnis(se),              0 Bytes frei\r\n"},
      {"directories, files and grouped sizes",
       {"C:\\WORK",
        {{".", true, 0, "12.04.2004  08:00"},
         {"..", true, 0, "12.04.2004  08:00"},
         {"big.dat", false, 1234567, "01.01.1980  00:00"},
         {"My Prog.sh", false, 5, "31.12.2099  23:59"}},
        9876543210ULL},
       header +
           "12.04.2004  08:00    <DIR>          .\r\n"
           "12.04.2004  08:00    <DIR>          ..\r\n"
           "01.01.1980  00:00         1.234.567 big.dat\r\n"
           "31.12.2099  23:59                 5 My Prog.sh\r\n"
           "               2 Datei(en),      1.234.572 Bytes\r\n"
           "               2 Verzeichnis(se),  9.876.543.210 Bytes frei\r\n"},
      {"a drive root and a name without drive",
       {"D:\\", {{"in", true, 0, "12.04.2004  08:00"}}, 999},
       "\r\n Datentraeger in Laufwerk D: hat keine Bezeichnung.\r\n"
       " Verzeichnis von D:\\\r\n\r\n"
       "12.04.2004  08:00    <DIR>          in\r\n"
       "               0 Datei(en),              0 Bytes\r\n"
       "               1 Verzeichnis(se),            999 Bytes frei\r\n"},
      {"no drive letter",
       {"?", {}, 0},
       "\r\n Datentraeger in Laufwerk ?: hat keine Bezeichnung.\r\n"
       " Verzeichnis von ?\r\n\r\n"
       "               0 Datei(en),              0 Bytes\r\n"
       "               0 Verzeichnis(se),              0 Bytes frei\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatListing(c.listing), c.expected);
  }
}

TEST_F(InterpreterTest, DirWritesAGermanListingWithCrLfLines) {
  Interpreter sh = make(dir / "a");
  dir.write("a/prog.sh", "12345");
  sh.run("dir >liste.txt");
  ASSERT_TRUE(dir.exists("a/liste.txt"));
  const std::string listing = dir.read("a/liste.txt");
  // The first LF must come directly after the first CR. With no line end at all, both searches
  // give npos and the added 1 wraps to 0, so the check fails then too. Later lone LFs are caught
  // by the loop over the lines.
  EXPECT_EQ(listing.find('\n'), listing.find("\r\n") + 1) << "every line ends with CR LF";
  const auto lines = crLfLines(listing);
  for (const auto& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Verzeichnis von " + dir.driveForm("a")),
            lines.end())
      << listing;
  // Compares just the end of a line, because the date and time in front vary from run to run. A
  // line must be longer than the tail to count, so a bare name without its columns is no match.
  auto lineEnding = [&](const std::string& tail) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    });
  };
  EXPECT_EQ(lineEnding("<DIR>          b"), 1) << listing;
  EXPECT_EQ(lineEnding("     5 prog.sh"), 1) << listing;
  EXPECT_EQ(lineEnding(" liste.txt"), 1) << "the target exists while dir lists";
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(childrenStarted, 0);

  // Also tries the operator right behind the command word and a blank before the target. The old
  // bytes must stay unchanged at the front, with a second header after them.
  sh.run("DIR>> liste.txt");
  const std::string twice = dir.read("a/liste.txt");
  EXPECT_EQ(twice.compare(0, listing.size(), listing), 0) << ">> appends";
  EXPECT_NE(twice.find(" Verzeichnis von ", listing.size()), std::string::npos);
}

// The target name decides: "wochlauf.dum" written with a single ">" gets the header and nothing
// else. Fifty files in the directory make sure a full listing could not equal it. The name is
// compared with its case, so "WOCHLAUF.DUM" gets the entries.
TEST_F(InterpreterTest, TheStartUpListingHoldsTheHeaderAlone) {
  dir.mkdir("a");
  for (int i = 0; i < 50; ++i) dir.write("a/file" + std::to_string(i), "x");
  Interpreter sh = make(dir / "a");
  sh.run("dir >wochlauf.dum");
  EXPECT_EQ(dir.read("a/wochlauf.dum"), formatListingHeader(dir.driveForm("a")));
  // It follows the interpreter's own directory, as every listing does.
  sh.run("cd ..");
  sh.run("dir >wochlauf.dum");
  EXPECT_EQ(dir.read("wochlauf.dum"), formatListingHeader(dir.driveForm()));
  EXPECT_NE(dir.read("wochlauf.dum").find(" Verzeichnis von " + dir.driveForm() + "\r\n"),
            std::string::npos);
  // Any other target, and an append to it, get the whole listing.
  sh.run("dir >>wochlauf.dum");
  EXPECT_NE(dir.read("wochlauf.dum").find("<DIR>          a\r\n"), std::string::npos);
  sh.run("dir >WOCHLAUF.DUM");
  EXPECT_NE(dir.read("WOCHLAUF.DUM").find("<DIR>          a\r\n"), std::string::npos);
  EXPECT_TRUE(errors.empty());
}

TEST_F(InterpreterTest, DirHeaderNamesTheDirectoryInDriveLetterForm) {
  Interpreter sh = make(dir / "My Dir");
  sh.run("dir > listing.txt");
  EXPECT_NE(dir.read("My Dir/listing.txt").find("\r\n Verzeichnis von " + dir.driveForm("My Dir") + "\r\n"),
            std::string::npos);

  Interpreter onD = make(dir / "data");
  // The target's own letter counts, not the current drive: the file lands in the scratch directory
  // on C:, while the listing inside it describes D:\.
  onD.run("dir >" + dir.driveForm("out.txt"));  // a drive-letter path as the target
  const std::string root = dir.read("out.txt");
  EXPECT_NE(root.find("\r\n Verzeichnis von D:\\\r\n"), std::string::npos) << root;
  EXPECT_EQ(root.find("<DIR>          .\r\n"), std::string::npos) << "no . in a drive's root";
  EXPECT_NE(root.find("<DIR>          in\r\n"), std::string::npos) << root;
}

// Writing through the link would overwrite "ziel". Opening a FIFO for writing normally blocks
// until a reader comes, and none does here, so a wrong open would hang the test. Each refusal
// gives its own reason with the name as typed.
TEST_F(InterpreterTest, DirNeverWritesThroughALinkNorWaitsForAFifo) {
  dir.write("ziel", "wertvoll");
  ASSERT_EQ(symlink((dir / "ziel").c_str(), (dir / "a/link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "a/fifo").c_str(), 0600), 0);
  Interpreter sh = make(dir / "a");
  sh.run("dir >link");
  sh.run("dir >fifo");
  EXPECT_EQ(dir.read("ziel"), "wertvoll");
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Die Datei link kann nicht angelegt werden: "
                        "Das ist eine symbolische Verknuepfung",
                        "Die Datei fifo kann nicht angelegt werden: "
                        "Das ist keine gewoehnliche Datei"}));
}

// The script writes the path it was called by and its first two parameters. "bin/here.bat" is a
// decoy: if the search path came before the current directory, "wrong" would appear.
TEST_F(InterpreterTest, CallFindsTheBatchHereThenOnThePath) {
  const std::string script = "printf '%s|%s|%s' \"$0\" \"$1\" \"$2\" > called.txt\n";
  dir.write("a/here.bat", script);
  dir.mkdir("bin");
  dir.write("bin/here.bat", "echo wrong > called.txt\n");
  dir.write("bin/onpath.bat", script);
  // The scratch "bin" goes in front of the old value, which is kept so the system's programs are
  // still found.
  EnvVar path("PATH", dir / "bin" + ":" + std::getenv("PATH"));
  Interpreter sh = make(dir / "a");

  sh.run("call here.bat x \"y z\"");
  EXPECT_EQ(dir.read("a/called.txt"), dir / "a/here.bat" + "|x|y z");

  // The batch comes from "bin", but its output lands in "a", because a call does not change the
  // working directory. The missing second parameter leaves the text after the last bar empty.
  sh.run("CALL onpath.bat 1");
  EXPECT_EQ(dir.read("a/called.txt"), dir / "bin/onpath.bat" + "|1|");

  sh.run("cd ..");
  // A drive-letter path and a relative path with a backslash both reach the script as the same
  // absolute POSIX path.
  sh.run("call " + testing::quotedWhenBlank(dir.driveForm("a\\here.bat")) + " drive");
  EXPECT_EQ(dir.read("called.txt"), dir / "a/here.bat" + "|drive|");

  sh.run("call a\\here.bat rel");
  EXPECT_EQ(dir.read("called.txt"), dir / "a/here.bat" + "|rel|");
  EXPECT_TRUE(errors.empty());

  sh.run("call nothere.bat");
  EXPECT_EQ(errors, (std::vector<std::string>{"Batchdatei nothere.bat nicht gefunden."}));
}

// Were the four letters enough, "call-me eins" would be read as a call of a batch named "-me".
// These names must start as programs of the current directory and receive "eins" as their
// parameter.
TEST_F(InterpreterTest, OnlyCallAndABlankMakeABatchCall) {
  // Programs whose names merely start with the letters of "call".
  for (const char* name : {"call-me", "call.sh", "callme", "CALL_2"}) {
    SCOPED_TRACE(name);
    dir.write(std::string("a/") + name, "#!/bin/sh\nprintf '%s' \"$1\" > ran.txt\n", true);
    Interpreter sh = make(dir / "a");
    sh.run(std::string(name) + " eins");
    EXPECT_EQ(dir.read("a/ran.txt"), "eins");
    EXPECT_TRUE(errors.empty()) << errors.front();
    // A file left from the round before would satisfy the check even if the next program never
    // ran.
    std::filesystem::remove(dir / "a/ran.txt");
  }
}

// The called word decides, not the rest of the line: its ending .bat or .cmd, in either case,
// sends it to the shell. The batches are written without the executable flag that "tool.sh" gets,
// so they could not be started as programs.
TEST_F(InterpreterTest, CallOfAProgramRunsTheProgramOnlyABatchGoesToTheShell) {
  dir.write("a/x.bat", "echo batch \"$1\" > called.txt\n");
  dir.write("a/X.CMD", "echo cmd \"$1\" > called.txt\n");
  dir.write("a/NACHT.BAT", "echo BATCH \"$1\" > called.txt\n");
  dir.write("a/tool.sh", "#!/bin/sh\necho tool \"$1\" > called.txt\n", true);
  Interpreter sh = make(dir / "a");
  const struct {
    const char* command;
    std::string result;
  } cases[] = {
      // The batch marker sits in a parameter: cat runs, and reads the batch.
      {"call cat x.bat > called.txt", "echo batch \"$1\" > called.txt\n"},
      {"call tool.sh eins", "tool eins\n"},
      {"call \"tool.sh\" zwei", "tool zwei\n"},
      {"call x.bat drei", "batch drei\n"},
      {"CALL NACHT.BAT vier", "BATCH vier\n"},
      {"call X.CMD fuenf", "cmd fuenf\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir / "a/called.txt");
    sh.run(c.command);
    EXPECT_EQ(dir.read("a/called.txt"), c.result) << c.command;
  }
  EXPECT_TRUE(errors.empty());
}

// Checks the translation to shell text without running anything. A program found here gets "./" in
// front, since a shell does not search the current directory on its own, and single quotes keep it
// from expanding the name. Text after the first word passes unchanged: in "$HOME&.sh" -v $x the
// name is protected, but $x is left for the shell.
TEST_F(InterpreterTest, AFirstWordNamingAProgramHereRunsThatProgram) {
  dir.write("a/tool.sh", "#!/bin/sh\n", true);
  dir.write("a/My Prog.sh", "#!/bin/sh\n", true);
  dir.write("a/plain.txt", "not a program");
  Interpreter sh = make(dir / "a");
  const struct {
    std::string text;
    std::string shell;
  } cases[] = {
      {"tool.sh -x", "'./tool.sh' -x"},
      {"  tool.sh", "  './tool.sh'"},
      {"\"My Prog.sh\" -x \"a b\"", "'./My Prog.sh' -x \"a b\""},
      {testing::quotedWhenBlank(dir.driveForm("a\\tool.sh")) + " -q", "'" + dir / "a/tool.sh" + "' -q"},
      {"plain.txt", "plain.txt"},           // not executable
      {"echo tool.sh", "echo tool.sh"},     // not the first word
      {"./tool.sh", "./tool.sh"},           // the shell's own path
      {"tool.sh>out", "tool.sh>out"},       // not a plain word
      {"missing.sh", "missing.sh"},
      // A quoted first word is one name, read the DOS way, whatever it holds.
      {"\"tool.sh\"x", "'tool.shx'"},
      {"\"a;b.sh\" ", "'a;b.sh' "},
      {"\"$HOME&.sh\" -v $x", "'$HOME&.sh' -v $x"},
      {"\"a\";b;\"c\" ", "'a;b;c' "},
      {"\"missing prog\" -x", "'missing prog' -x"},
      {"\"$HOME/bin/x\" -v", "\"$HOME/bin/x\" -v"},  // the shell's own kind of path
  };
  for (const auto& c : cases) EXPECT_EQ(sh.shellText(c.text), c.shell) << c.text;
}

TEST_F(InterpreterTest, OtherCommandsRunInTheCurrentDirectoryThroughTheShell) {
  dir.write("a/My Prog.sh", "#!/bin/sh\nprintf '%s|%s|%s' \"$(pwd)\" \"$1\" \"$2\" > ran.txt\n", true);
  Interpreter sh = make(dir.path());
  sh.run("cd a");
  sh.run("\"My Prog.sh\" -x \"a b\"");
  EXPECT_EQ(dir.read("a/ran.txt"), dir / "a" + "|-x|a b");
  // The first line is the directory the shell believes it is in, the second the one it finds with
  // links resolved. Both must be "a", entered by the cd before.
  sh.run("echo $PWD > pwd.txt; pwd -P >> pwd.txt");
  EXPECT_EQ(dir.read("a/pwd.txt"), dir / "a" + "\n" + dir / "a" + "\n");
  sh.run("exit 3");  // the exit status is not looked at
  // The program, the echo line and "exit 3" make three; "cd a" adds none.
  EXPECT_EQ(childrenStarted, 3);
}

// C: is moved off "/" so the two slashes part ways: "\tmp" starts at the root of C:, whereas a
// leading "/" starts at the file system's root and may reach directories that no drive covers.
TEST_F(InterpreterTest, ASlashFirstIsThePosixPathWhateverDriveCIs) {
  drives = DriveMap();
  drives.map('C', dir / "cdrive");
  dir.mkdir("cdrive/tmp");
  Interpreter sh = make(dir / "cdrive");
  EXPECT_EQ(sh.resolve("\\tmp")->path, dir / "cdrive/tmp");
  EXPECT_EQ(sh.resolve(dir / "a")->path, dir / "a");
  EXPECT_EQ(sh.resolve("\"" + dir / "My Dir" + "\"")->path, dir / "My Dir");
  EXPECT_EQ(sh.resolve(dir / "a/../My Dir")->path, dir / "My Dir");
}

// Where a run started is where it returns to, however odd the name: the
// form currentDirectory() and the listing give goes back through "cd".
TEST_F(InterpreterTest, AnyStartDirectoryCanBeReturnedTo) {
  const struct {
    const char* what;
    std::string name;
    bool outsideTheDrives;
  } cases[] = {
      {"outside every drive", "outside", true},
      {"outside every drive, with a blank", "out side", true},
      {"a double quote", "a\"b", false},
      {"a double quote and a blank", "a \"b\" c", false},
      {"a line feed", "a\nb", false},
      {"a carriage return", "a\rb", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With C: on "cdrive" and no D:, the start directory belongs to no drive, and its plain POSIX
    // path is shown instead of a drive form.
    drives = DriveMap();
    drives.map('C', c.outsideTheDrives ? dir / "cdrive" : "/");
    dir.mkdir("cdrive/elsewhere");
    dir.mkdir(c.name);
    Interpreter sh = make(dir / c.name);
    const std::string shown = sh.currentDirectory();
    if (c.outsideTheDrives) {
      EXPECT_EQ(shown, dir / c.name);
    }
    // The listing names the directory only where its header can hold it.
    sh.run("dir >" + dir / "listing.txt");
    // A CR or LF in the name would split the header line and break the listing's format, so for
    // such names the directory line has to be missing altogether.
    const bool oneLine = c.name.find_first_of("\r\n") == std::string::npos;
    EXPECT_EQ(dir.read("listing.txt").find(" Verzeichnis von " + shown + "\r\n") != std::string::npos,
              oneLine);
    EXPECT_EQ(dir.read("listing.txt").find("Verzeichnis von") != std::string::npos, oneLine);

    // As the run wraps it for the restore: in quotes when it holds a blank.
    const std::string restore =
        "cd " + (shown.find(' ') != std::string::npos ? "\"" + shown + "\"" : shown);
    // The interpreter must really leave first, or the restore would succeed without changing
    // anything. Both targets lie under "cdrive", reached in the form the current mapping allows.
    ASSERT_EQ(sh.run(c.outsideTheDrives ? "cd \\elsewhere" : "cd " + dir.driveForm("cdrive")),
              CommandOutcome::Ran);
    EXPECT_EQ(sh.run(restore), CommandOutcome::Ran);
    EXPECT_EQ(cwd(), dir / c.name);
    EXPECT_EQ(sh.currentDirectory(), shown);
    EXPECT_TRUE(errors.empty()) << errors.front();
    errors.clear();
  }
}

TEST_F(InterpreterTest, TheEmptyCommandStartsTheUsersShell) {
  dir.write("myshell", "#!/bin/sh\necho started > \"$(pwd)/shell-ran.txt\"\n", true);
  EnvVar shell("SHELL", dir / "myshell");
  Interpreter sh = make(dir / "a");
  sh.run("");
  EXPECT_EQ(dir.read("a/shell-ran.txt"), "started\n");
  sh.run("   ");  // blanks only: nothing to do
  EXPECT_EQ(childrenStarted, 1);
}

// Unlike a failed cd, this leaves run() as an exception and not as an outcome. FAIL is reached if
// run() returns normally. The text must name the shell's path along with the system's reason.
TEST_F(InterpreterTest, AShellThatCannotStartIsAHostFailure) {
  EnvVar shell("SHELL", dir / "no-such-shell");
  Interpreter sh = make(dir / "a");
  try {
    sh.run("");
    FAIL() << "no HostFailure";
  } catch (const HostFailure& failure) {
    const std::string message = failure.what();
    EXPECT_NE(message.find(dir / "no-such-shell"), std::string::npos) << message;
    EXPECT_NE(message.find("Datei oder Verzeichnis nicht vorhanden"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace wochlauf::posix
