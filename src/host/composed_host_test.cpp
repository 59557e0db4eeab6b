/*
 * Builds hosts from one or two small fakes and checks both outcomes of a call: it arrives at the
 * given part, or it throws std::logic_error because its part was left out. The fakes are declared
 * before the host, which holds only pointers to them, and so outlive it.
 */
#include "host/composed_host.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace wochlauf {
namespace {

// A fake of one concern only, as a test that touches nothing else needs.
class LinesOnly final : public HostConsole {
 public:
  // The word in front tells which call came in, so mixing up the three writes would show, as would
  // a wrong order.
  std::vector<std::string> seen;
  void writeLine(const std::string& text) override { seen.push_back("line " + text); }
  void writeText(const std::string& text) override { seen.push_back("text " + text); }
  void writeError(const std::string& text) override { seen.push_back("error " + text); }
  std::string ownText(std::string_view cp437) override { return "own " + std::string(cp437); }
};

class FixedClock final : public HostClock {
 public:
  std::string dateText() override { return "04-12-2004"; }
  std::string timeText() override { return "08:00:00"; }
};

TEST(ComposedHost, EachCallReachesThePartOfItsConcern) {
  LinesOnly console;
  FixedClock clock;
  // Parts not named here stay null by the defaults of HostParts.
  ComposedHost host(HostParts{.console = &console, .clock = &clock});
  HostServices& services = host;
  services.writeLine("a");
  services.writeText("b");
  services.writeError("c");
  EXPECT_EQ(console.seen, (std::vector<std::string>{"line a", "text b", "error c"}));
  EXPECT_EQ(services.ownText("d"), "own d");
  EXPECT_EQ(services.dateText(), "04-12-2004");
  EXPECT_EQ(services.timeText(), "08:00:00");
}

TEST(ComposedHost, APartLeftOutMustNotBeUsed) {
  LinesOnly console;
  ComposedHost host(HostParts{.console = &console});
  EXPECT_THROW(host.runCommand("dir"), std::logic_error);
  EXPECT_THROW(host.pollKey(), std::logic_error);
  EXPECT_THROW(host.timeText(), std::logic_error);
  EXPECT_THROW(host.commandTail(), std::logic_error);
  EXPECT_THROW(host.openForReading("WOCHLAUF.PRG"), std::logic_error);
  // Every way out closes all files: without files there is nothing to close.
  EXPECT_NO_THROW(host.closeAllFiles());
  // None of the refused calls may have ended up in the one part given.
  EXPECT_TRUE(console.seen.empty());
}

}  // namespace
}  // namespace wochlauf
