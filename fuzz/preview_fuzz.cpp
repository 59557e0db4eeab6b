// Arbitrary bytes as a schedule file: the checker's preview of a day must list
// exactly the commands that a whole run of the driver hands to the
// interpreter on that day, in the same order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/schedule_check.h"
#include "host/platform_host.h"
#include "run/run_driver.h"
#include "support/no_files.h"
#include "support/scripted_host.h"

namespace {

using Commands = std::vector<std::string>;

// Every other poll brings a key, so each countdown ends in its first pass
// while emptying the keyboard still comes to an end.
class HurriedHost : public wochlauf::testing::ScriptedHost {
 public:
  std::string pollKey() override { return (polls_++ % 2 == 0) ? " " : ""; }

 private:
  unsigned long polls_ = 0;
};

Commands runCommands(const std::string& schedule, int dayIndex) {
  HurriedHost host;
  host.files["WOCHLAUF.PRG"] = schedule;
  host.setClock(2004, 4, static_cast<unsigned>(12 + dayIndex));  // 12 April 2004: a Monday
  host.consoleIsInteractive = false;
  host.quoting = wochlauf::platformNameQuoting();  // the checker previews this platform's run
  wochlauf::runProgram(host);
  Commands commands = host.commands;
  if (!commands.empty() && commands.front() == "dir >wochlauf.dum")
    commands.erase(commands.begin());
  return commands;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.empty()) return 0;  // the run removes an empty schedule instead
  std::vector<Commands> preview(wochlauf::check::kDays);
  wochlauf::testing::NoFiles noFiles;
  wochlauf::check::ScheduleCheck check(
      "C:\\WORK", noFiles, {}, [&](long, const std::string&, bool, const wochlauf::check::Outcomes& o) {
        for (std::size_t i = 0; i < o.size(); ++i)
          if (o[i].fate == wochlauf::check::LineFate::Step)
            preview[i].insert(preview[i].end(), o[i].step.commands.begin(),
                              o[i].step.commands.end());
      });
  check.feed(bytes);
  check.finish();
  for (int day : {0, 6}) {
    Commands expected = preview[static_cast<std::size_t>(day)];
    for (const std::string& c : check.returnCommands(day)) expected.push_back(c);
    if (expected != runCommands(bytes, day)) {
      std::fprintf(stderr, "the preview of day %d differs from the run\n", day + 1);
      std::abort();
    }
  }
  return 0;
}
