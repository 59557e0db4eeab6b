// The real checker binary: exit statuses, its reports on standard output and
// standard error, and a directory left exactly as it was.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "support/posix/binary_run.h"
#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;
using namespace std::chrono_literals;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the binary in the scratch directory, standard input from /dev/null.
// It needs no date of its own choosing.
Outcome pruefen(const ScratchDir& dir, std::vector<std::string> args = {},
               std::vector<std::string> environment = {}) {
  testing::StartOptions options;
  options.environment = std::move(environment);
  options.binary = WOCHLAUF_PRUEFEN_BINARY;
  options.args = std::move(args);
  options.directory = dir.path();
  options.fakeTime = false;
  testing::BinaryRun run;
  run.start(options);
  const int status = run.finish(20s);
  return {status, run.output(), run.errors()};
}

std::size_t entriesIn(const ScratchDir& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++count;
  return count;
}

TEST(PruefenBinary, TheShippedExampleAndItsWeek) {
  ScratchDir dir(false);
  dir.write("WOCHLAUF.PRG",
            ScratchDir::readFile(std::string(WOCHLAUF_SOURCE_DIR) + "/examples/WOCHLAUF.PRG"));
  Outcome r = pruefen(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("WOCHLAUF.PRG: 11 Zeilen, 7 Eintragszeilen;"), std::string::npos) << r.out;
  r = pruefen(dir, {"--woche"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Zeile Kommando                           Mo    Di"), std::string::npos)
      << r.out;
  EXPECT_EQ(entriesIn(dir), 1u) << "the checker created a file";
}

TEST(PruefenBinary, ErrorsAndUnreadableFiles) {
  ScratchDir dir(false);
  dir.write("WOCHLAUF.PRG", "Mo 1 echo a\nDi 1 echo b\n");
  Outcome r = pruefen(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("WOCHLAUF.PRG:1: Fehler: "), std::string::npos) << r.out;
  r = pruefen(dir, {"FEHLT.PRG"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("FEHLT.PRG"), std::string::npos) << r.err;
  r = pruefen(dir, {"--gibtsnicht"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--gibtsnicht"), std::string::npos) << r.err;
  EXPECT_EQ(entriesIn(dir), 1u);
}

// A schedule copied from DOS (code page 850 "ü" = 0x81) under a UTF-8
// locale: the finding names the bytes and iconv; under the C locale the
// shell takes bytes as bytes and nothing is said. The JSON gives every byte
// back as a character of its own, "ü" as code page 437 reads 0x81.
TEST(PruefenBinary, BytesThatAreNoUtf8AndJsonThatLosesNone) {
  ScratchDir dir(false);
  std::string schedule = "Mo 1 cd /tmp/B\x81ro\r\n";
  for (int b = 0x01; b <= 0xFF; ++b)
    if (b != 0x0D && b != 0x1A) schedule += "Di 1 x" + std::string(1, static_cast<char>(b)) + "y\r\n";
  dir.write("WOCHLAUF.PRG", schedule);
  Outcome r = pruefen(dir);
  EXPECT_EQ(r.status, 1) << r.err;  // the LF among the bytes is an error of its own
  EXPECT_NE(r.out.find("WOCHLAUF.PRG:1: Warnung: Kommando mit Bytes, die kein UTF-8 sind: "
                       "\"cd /tmp/B<81>ro\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("iconv -f CP850 -t UTF-8 WOCHLAUF.PRG"), std::string::npos);
  EXPECT_EQ(pruefen(dir, {}, {"LC_ALL=C"}).out.find("kein UTF-8"), std::string::npos);

  r = pruefen(dir, {"--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["tage"]["Mo"]["schritte"][0]["text"], "Mo 1 cd /tmp/B\u00FCro");
  const auto& steps = j["tage"]["Di"]["schritte"];
  ASSERT_EQ(steps.size(), 253u);
  std::size_t at = 0;
  for (int b = 0x01; b <= 0xFF; ++b) {
    if (b == 0x0D || b == 0x1A) continue;
    const std::string text = steps[at++]["text"];
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << b;
    if (b < 0x80) {
      EXPECT_EQ(text, "Di 1 x" + std::string(1, static_cast<char>(b)) + "y") << b;
    }
  }
  EXPECT_EQ(steps[0x81 - 3]["text"], "Di 1 x\u00FCy");
  EXPECT_EQ(steps[0xE1 - 3]["text"], "Di 1 x\u00DFy");
}

}  // namespace
}  // namespace wochlauf::posix
