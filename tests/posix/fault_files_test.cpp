// The real wochlauf binary against faults of its files: whatever stands under
// the schedule's, the log's or the scratch file's name, a full disk, a
// file-size limit, closed standard descriptors and runs started together.
// Each case checks the exit status, the error output and the run log byte
// for byte (time stamps aside). The date comes from libfaketime, as in the
// other whole-binary tests: Monday 4 March 2024.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/posix/binary_run.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::BinaryRun;
using testing::Keyboard;
using testing::ScratchDir;
using testing::Sink;
using testing::StartOptions;
using namespace std::chrono_literals;

std::string crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A log line is whole when it is empty or a time stamp ("mm-dd-yyyy
// hh:mm:ss ") followed by text; the stamp is taken off for comparing.
bool takeStamp(std::string& line) {
  if (line.empty()) return true;
  static const std::string form = "00-00-0000 00:00:00 ";
  if (line.size() < form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (form[i] == '0' ? !digit : line[i] != form[i]) return false;
  }
  line.erase(0, form.size());
  return true;
}

struct Outcome {
  int status = -1;  // -1: did not end in time; 128 + n: ended by signal n
  std::string out;
  std::string err;
};

class FaultFiles : public ::testing::Test {
 protected:
  void SetUp() override { WOCHLAUF_NEED_FAKETIME(); }

  // Starts the binary in `where` with standard input from /dev/null and
  // standard output and error in files outside the run's directory, unless
  // `options` closes them. Does not wait.
  std::unique_ptr<BinaryRun> launch(const std::string& where, int index,
                                    StartOptions options = {}) {
    options.directory = where;
    if (options.console != Sink::Closed) {
      options.console = Sink::File;
      options.consoleFile = io / ("out" + std::to_string(index));
    }
    if (options.errors != Sink::Closed) {
      options.errors = Sink::File;
      options.errorFile = io / ("err" + std::to_string(index));
    }
    auto run = std::make_unique<BinaryRun>();
    run->start(options);
    return run;
  }

  Outcome finish(BinaryRun& run, int index, std::chrono::seconds limit = 20s) {
    Outcome outcome;
    outcome.status = run.finish(limit);
    outcome.out = ScratchDir::readFile(io / ("out" + std::to_string(index)));
    outcome.err = ScratchDir::readFile(io / ("err" + std::to_string(index)));
    return outcome;
  }

  Outcome run(StartOptions options = {}) {
    return finish(*launch(dir.path(), 0, std::move(options)), 0);
  }

  // The log's lines without their stamps; a torn line fails the test.
  std::vector<std::string> logLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", from);
      if (end == std::string::npos) {
        ADD_FAILURE() << "the log ends inside a line: " << bytes.substr(from);
        break;
      }
      std::string line = bytes.substr(from, end - from);
      EXPECT_TRUE(takeStamp(line)) << "torn line: " << line;
      lines.push_back(line);
      from = end + 2;
    }
    return lines;
  }

  // The block of a run that got to its end with these entry lines.
  std::vector<std::string> block(const std::vector<std::string>& entries) {
    std::vector<std::string> lines = {"START 1.05", "C:", dir.driveForm(), "Mo 2024-03-04"};
    lines.insert(lines.end(), entries.begin(), entries.end());
    lines.push_back("ENDE");
    lines.push_back("");
    return lines;
  }

  ScratchDir dir{/*enter=*/false};
  ScratchDir io{/*enter=*/false};
};

const std::string kNothingStarted = "; es wurde nichts gestartet.\n";

TEST_F(FaultFiles, WhatStandsUnderAFileNameIsNeverFollowedNorWaitedFor) {
  const std::string oneEntry = crlf({"Mo 0.01 echo eins"});
  const struct {
    const char* name;
    std::function<void(const ScratchDir&)> arrange;
    int status;
    std::string err;          // exactly
    bool logged;              // a normal block with the one entry
    std::function<void(const ScratchDir&)> check;  // what else must hold
  } cases[] = {
      {"a directory as the schedule",
       [](const ScratchDir& d) { d.mkdir("WOCHLAUF.PRG"); }, 1,
       "Die Datei WOCHLAUF.PRG kann nicht gelesen werden: Das ist ein Verzeichnis" +
           kNothingStarted,
       false, [](const ScratchDir& d) { EXPECT_TRUE(std::filesystem::is_directory(d / "WOCHLAUF.PRG")); }},
      {"a FIFO as the schedule",
       [](const ScratchDir& d) { mkfifo((d / "WOCHLAUF.PRG").c_str(), 0600); }, 1,
       "Die Datei WOCHLAUF.PRG kann nicht gelesen werden: Das ist keine gewoehnliche Datei" +
           kNothingStarted,
       false, [](const ScratchDir&) {}},
      {"a dangling link as the schedule",
       [](const ScratchDir& d) { symlink((d / "nologin").c_str(), (d / "WOCHLAUF.PRG").c_str()); },
       0, "", false,
       [](const ScratchDir& d) {
         EXPECT_FALSE(d.exists("nologin")) << "the link's target was created";
         EXPECT_TRUE(std::filesystem::is_symlink(d / "WOCHLAUF.PRG"));
       }},
      {"a FIFO as the log",
       [&](const ScratchDir& d) {
         d.write("WOCHLAUF.PRG", oneEntry);
         mkfifo((d / "WOCHLAUF.LOG").c_str(), 0600);
       },
       1,
       "Die Datei WOCHLAUF.LOG kann nicht zum Schreiben geoeffnet werden: Das ist keine "
       "gewoehnliche Datei" + kNothingStarted,
       false, [](const ScratchDir&) {}},
      {"a link as the scratch file",
       [&](const ScratchDir& d) {
         d.write("WOCHLAUF.PRG", oneEntry);
         d.write("ziel", "wertvoll");
         symlink("ziel", (d / "wochlauf.dum").c_str());
       },
       0, "", true,
       [](const ScratchDir& d) {
         EXPECT_EQ(d.read("ziel"), "wertvoll");
         EXPECT_TRUE(std::filesystem::is_symlink(d / "wochlauf.dum"));
       }},
      {"a dangling link as the scratch file",
       [&](const ScratchDir& d) {
         d.write("WOCHLAUF.PRG", oneEntry);
         symlink("nirgends", (d / "wochlauf.dum").c_str());
       },
       0, "", true, [](const ScratchDir& d) { EXPECT_FALSE(d.exists("nirgends")); }},
      {"a FIFO as the scratch file",
       [&](const ScratchDir& d) {
         d.write("WOCHLAUF.PRG", oneEntry);
         mkfifo((d / "wochlauf.dum").c_str(), 0600);
       },
       0, "", true,
       [](const ScratchDir& d) {
         struct stat info{};
         EXPECT_TRUE(lstat((d / "wochlauf.dum").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
       }},
      {"a stale scratch file",
       [&](const ScratchDir& d) {
         d.write("WOCHLAUF.PRG", oneEntry);
         d.write("wochlauf.dum", " Verzeichnis von Q:\\ALT\r\n");
       },
       0, "", true, [](const ScratchDir& d) { EXPECT_FALSE(d.exists("wochlauf.dum")); }},
      {"text after an end-of-file mark in the log",
       [&](const ScratchDir& d) {
         d.write("WOCHLAUF.PRG", oneEntry);
         d.write("WOCHLAUF.LOG", "alt\x1a" "Text\r\n");
       },
       0, "", true, [](const ScratchDir&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    c.arrange(dir);
    const std::string before = std::filesystem::is_regular_file(dir / "WOCHLAUF.LOG")
                                   ? dir.read("WOCHLAUF.LOG")
                                   : "";
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.err, c.err);
    if (c.status == 0 || c.logged) {
      EXPECT_NE(outcome.out.find("Verzeichnis: " + dir.driveForm() + "\n"), std::string::npos)
          << outcome.out;
    }
    if (c.logged) {
      const std::string log = dir.read("WOCHLAUF.LOG");
      ASSERT_EQ(log.substr(0, before.size()), before) << "earlier text was overwritten";
      EXPECT_EQ(logLines(log.substr(before.size())), block({"  1 $echo eins$"}));
    } else {
      EXPECT_FALSE(std::filesystem::is_regular_file(dir / "WOCHLAUF.LOG"));
    }
    c.check(dir);
  }
}

TEST_F(FaultFiles, ClosedStandardDescriptorsNeverStandInForFiles) {
  // With the keyboard closed, the schedule would be opened as descriptor 0
  // and the keyboard flush would read it; with the console closed, console
  // text would land in the log. Without libfaketime, which takes a
  // descriptor of its own at the start: so the run falls on today, and the
  // schedule names every day.
  const std::string days = "MoDiMiDoFrSaSo";
  std::string schedule = crlf({days + " 0.01 echo eins >eins.txt"});
  for (int i = 0; i < 200; ++i) schedule += "; Kommentar, damit der Plan laenger als 4 KiB ist\r\n";
  schedule += crlf({days + " 0.01 echo zwei >zwei.txt"});
  ASSERT_GT(schedule.size(), 8192u);
  for (const bool outputsToo : {false, true}) {
    SCOPED_TRACE(outputsToo ? "all three closed" : "the keyboard closed");
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
    dir.write("WOCHLAUF.PRG", schedule);
    StartOptions closed;
    closed.fakeTime = false;
    closed.keyboard = Keyboard::Closed;
    if (outputsToo) closed.console = closed.errors = Sink::Closed;
    const Outcome outcome = run(std::move(closed));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> lines = logLines(dir.read("WOCHLAUF.LOG"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(days.find(lines[3].substr(0, 2)), std::string::npos) << lines[3];
    lines[3] = "Mo 2024-03-04";  // the day of the block() below
    EXPECT_EQ(lines, block({"  1 $echo eins >eins.txt$", "  2 $echo zwei >zwei.txt$"}));
    EXPECT_EQ(dir.read("eins.txt"), "eins\n");
    EXPECT_EQ(dir.read("zwei.txt"), "zwei\n");
    EXPECT_EQ(dir.read("WOCHLAUF.PRG"), schedule);
  }
}

TEST_F(FaultFiles, AFileSizeLimitCutsNoLineAndEndsTheRunWithAReason) {
  // The log may grow to 2048 bytes. The old block leaves room for the START line of the new one but not for
  // the line after it.
  const std::string old = crlf({std::string(2048 - 2 - 40, 'a')});
  dir.write("WOCHLAUF.PRG", crlf({"Mo 0.01 echo eins"}));
  dir.write("WOCHLAUF.LOG", old);
  StartOptions limited;
  limited.fileSizeLimit = 2048;
  const Outcome outcome = run(std::move(limited));
  EXPECT_EQ(outcome.status, 1) << "153 is death by SIGXFSZ";
  EXPECT_EQ(outcome.err,
            "Die Datei WOCHLAUF.LOG kann nicht beschrieben werden: Die Datei hat ihre "
            "Groessengrenze erreicht" + kNothingStarted);
  const std::string log = dir.read("WOCHLAUF.LOG");
  ASSERT_EQ(log.substr(0, old.size()), old);
  EXPECT_EQ(logLines(log.substr(old.size())), std::vector<std::string>{"START 1.05"});
}

TEST_F(FaultFiles, AFullDiskCutsNoLineAndEndsTheRunWithAReason) {
  // tmpfs hands out whole pages: two of them hold the schedule and the log's
  // first page, and the log's old block leaves room in its page for the START
  // line only. A page for the scratch listing would be free again for the
  // log once the probe has ended, so a link under the scratch file's name
  // makes the run take its directory from the host instead.
  const std::string where = dir / "voll";
  std::filesystem::create_directory(where);
  if (mount("tmpfs", where.c_str(), "tmpfs", 0, "size=8k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno)
                 << "); the full disk case needs root";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{where};
  const long page = sysconf(_SC_PAGESIZE);
  const std::string old = crlf({std::string(static_cast<std::size_t>(page) - 2 - 40, 'a')});
  std::ofstream(where + "/WOCHLAUF.PRG", std::ios::binary) << crlf({"Mo 0.01 echo eins"});
  std::ofstream(where + "/WOCHLAUF.LOG", std::ios::binary) << old;
  ASSERT_EQ(symlink("x", (where + "/wochlauf.dum").c_str()), 0);

  const Outcome outcome = finish(*launch(where, 0), 0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "Die Datei WOCHLAUF.LOG kann nicht beschrieben werden: Kein Platz mehr auf dem "
            "Datentraeger" + kNothingStarted);
  const std::string log = ScratchDir::readFile(where + "/WOCHLAUF.LOG");
  ASSERT_EQ(log.substr(0, old.size()), old);
  EXPECT_EQ(logLines(log.substr(old.size())), std::vector<std::string>{"START 1.05"});
  EXPECT_TRUE(std::filesystem::is_symlink(where + "/wochlauf.dum"));
}

TEST_F(FaultFiles, RunsStartedTogetherLoseNoLineAndEachProbesItsOwnListing) {
  constexpr int kRuns = 8;
  constexpr int kEntries = 20;
  std::string schedule;
  for (int entry = 1; entry <= kEntries; ++entry) {
    schedule += "Mo 0.01 echo " + std::to_string(entry) + "\r\n";
  }
  dir.write("WOCHLAUF.PRG", schedule);
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<std::unique_ptr<BinaryRun>> runs;
  StartOptions together;
  together.gate = gate;
  for (int i = 0; i < kRuns; ++i) runs.push_back(launch(dir.path(), i, together));
  close(gate[0]);
  close(gate[1]);  // all start at once

  for (int i = 0; i < kRuns; ++i) {
    const Outcome outcome = finish(*runs[static_cast<std::size_t>(i)], i, 60s);
    EXPECT_EQ(outcome.status, 0) << "run " << i << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "") << "run " << i;
    EXPECT_NE(outcome.out.find("Verzeichnis: " + dir.driveForm() + "\n"), std::string::npos)
        << "run " << i << ":\n" << outcome.out;
  }
  EXPECT_FALSE(dir.exists("wochlauf.dum"));

  // Blocks may interleave line by line, but every line of every run is there,
  // whole, and each run's entries keep their order: the n-th "  k $echo k$"
  // line of the log can only follow n earlier ones of k - 1.
  const std::vector<std::string> lines = logLines(dir.read("WOCHLAUF.LOG"));
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kRuns * (4 + kEntries + 2)));
  std::map<std::string, int> count;
  std::vector<int> entrySeen(kEntries + 1, 0);
  for (const auto& line : lines) {
    ++count[line];
    for (int entry = 1; entry <= kEntries; ++entry) {
      char text[32];
      std::snprintf(text, sizeof text, "%3d $echo %d$", entry, entry);
      if (line != text) continue;
      ++entrySeen[static_cast<std::size_t>(entry)];
      if (entry > 1) {
        EXPECT_LE(entrySeen[static_cast<std::size_t>(entry)],
                  entrySeen[static_cast<std::size_t>(entry - 1)])
            << "entry " << entry << " before the entry ahead of it";
      }
    }
  }
  for (const std::string& header : {std::string("START 1.05"), std::string("C:"), dir.driveForm(),
                                    std::string("Mo 2024-03-04"), std::string("ENDE"),
                                    std::string("")}) {
    EXPECT_EQ(count[header], kRuns) << "\"" << header << "\"";
  }
  for (int entry = 1; entry <= kEntries; ++entry) {
    EXPECT_EQ(entrySeen[static_cast<std::size_t>(entry)], kRuns) << "entry " << entry;
  }
}

}  // namespace
}  // namespace wochlauf::posix
