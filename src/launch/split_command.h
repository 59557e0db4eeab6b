// Taking a directory-mode command apart, so the program can be started from
// its own drive and directory and called by its bare name.
#pragma once

#include <string>

#include "host/host_services.h"
#include "log/launch_plan.h"

namespace wochlauf {

// Pure: no console, no log, no host. A program part without any backslash
// gives empty directory and drive and the program part as the name.
LaunchPlan splitDirectoryModeCommand(const std::string& commandText);

// The same split, with the directory and the program name in the form the
// interpreter is handed (launch/quoting.h); the plan keeps the run log's form.
struct DirectoryModeLaunch {
  LaunchPlan plan;
  std::string directory;  // after "cd "
  std::string name;       // first in the call text
};
DirectoryModeLaunch splitForInterpreter(const std::string& commandText,
                                        const NameQuoting& quoting);

}  // namespace wochlauf
