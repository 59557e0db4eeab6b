// What the tests of a single step of a run start from: a run record on a
// scripted host on Monday 12 April 2004, the console redirected (so no key
// prompt gets in the way) and the run log open, as the driver leaves things
// before it hands an entry to the step.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_context.h"
#include "support/scripted_host.h"

namespace wochlauf::testing {

template <class Host = ScriptedHost>
class StepTest : public ::testing::Test {
 protected:
  explicit StepTest(int hour = 8, int minute = 0, double second = 0) : ctx(host) {
    host.setClock(2004, 4, 12, hour, minute, second);
    host.consoleIsInteractive = false;
    openLog();
  }

  // Opens the run log (again: a step that ends the run closes every file).
  void openLog() { ctx.logFile = host.openForAppending(ctx.logFileName); }

  // Every console text in order, whatever its kind.
  std::vector<std::string> consoleTexts() const {
    std::vector<std::string> texts;
    for (const auto& event : host.console) texts.push_back(event.text);
    return texts;
  }

  Host host;
  RunContext ctx;
};

}  // namespace wochlauf::testing
