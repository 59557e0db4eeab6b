#include "run/run_driver.h"

#include <gtest/gtest.h>

#include "support/scripted_host.h"

namespace wochlauf {
namespace {

using testing::ScriptedHost;

TEST(RunDriverSmoke, MissingSchedule) {
  ScriptedHost host;
  EXPECT_EQ(runProgram(host), 0);
  EXPECT_EQ(host.files.count("WOCHLAUF.PRG"), 0u);
  std::puts(host.transcript().c_str());
}

}  // namespace
}  // namespace wochlauf
