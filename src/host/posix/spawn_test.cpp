#include "host/posix/spawn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::EnvVar;
using testing::ScratchDir;

TEST(RunToEnd, StartsTheProgramWithItsWordsAndWaitsForItsEnd) {
  ScratchDir dir;
  std::vector<std::string> seen;
  // The child is slow to write: its file is complete only if the call
  // waited, and not there yet when it has only started.
  const ChildHooks hooks{[&] { seen.push_back("before"); }, [&] { seen.push_back("after"); },
                         [&] { seen.push_back(dir.exists("out.txt") ? "late" : "started"); }};
  runToEnd("sh", {"sh", "-c", "sleep 0.2; printf '%s|%s' \"$0\" \"$1\" > out.txt", "a b", "c"},
           "the line", hooks);
  EXPECT_EQ(dir.read("out.txt"), "a b|c");
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "started", "after"}));
}

TEST(RunToEnd, AProgramThatCannotStartIsAHostFailureNamingWhatFailed) {
  ScratchDir dir;
  const struct {
    const char* text;  // the command line, "" for the interactive interpreter
    std::string message;
  } cases[] = {
      {"", "Der Befehlsinterpreter " + dir / "kein-sh" +
               " kann nicht gestartet werden: Datei oder Verzeichnis nicht vorhanden"},
      {"echo eins", "Der Befehl \"echo eins\" kann nicht ausgefuehrt werden, " + dir / "kein-sh" +
                        " startet nicht: Datei oder Verzeichnis nicht vorhanden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int after = 0;
    try {
      runToEnd(dir / "kein-sh", {"kein-sh"}, c.text,
               ChildHooks{{}, [&] { ++after; }, [] { ADD_FAILURE() << "started"; }});
      ADD_FAILURE() << "no HostFailure";
    } catch (const HostFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.message);
    }
    // The hook after a child runs also when none started: the one before did.
    EXPECT_EQ(after, 1);
  }
}

TEST(RunToEnd, AProgramWithoutASlashIsLookedUpOnPathAsAShellWould) {
  ScratchDir dir;
  dir.mkdir("leer");
  dir.mkdir("gesperrt");
  dir.mkdir("da");
  const std::string script = "#!/bin/sh\necho \"$0\" > " + dir / "lief.txt" + "\n";
  dir.write("gesperrt/prog", script);  // not executable
  dir.write("da/prog", script, true);
  const struct {
    std::string path;
    std::string ran;     // the program that ran, as its $0 says, "" for none
    std::string reason;  // the failure's reason, "" when it started
  } cases[] = {
      {dir / "leer" + ":" + dir / "da", dir / "da/prog\n", ""},
      // An unrunnable one on the way is passed over for a later one...
      {dir / "gesperrt" + ":" + dir / "da", dir / "da/prog\n", ""},
      // ...and is what the failure names when no other is found.
      {dir / "gesperrt" + ":" + dir / "leer", "", "Keine Berechtigung"},
      {dir / "leer", "", "Datei oder Verzeichnis nicht vorhanden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::remove((dir / "lief.txt").c_str());
    EnvVar path("PATH", c.path);
    std::string reason;
    try {
      runToEnd("prog", {"prog"}, "prog", ChildHooks{});
    } catch (const HostFailure& failure) {
      const std::string text = failure.what();
      reason = text.substr(text.rfind(": ") + 2);
    }
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(dir.exists("lief.txt") ? dir.read("lief.txt") : "", c.ran);
  }
}

TEST(ShellQuote, KeepsEveryCharacterForTheShell) {
  EXPECT_EQ(shellQuote("a b"), "'a b'");
  EXPECT_EQ(shellQuote("it's"), "'it'\\''s'");
  EXPECT_EQ(shellQuote(""), "''");
}

}  // namespace
}  // namespace wochlauf::posix
