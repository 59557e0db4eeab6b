// Taking a directory-mode command apart, so the program can be started from
// its own drive and directory and called by its bare name.
#pragma once

#include <string>

#include "log/launch_plan.h"

namespace wochlauf {

// Pure: no console, no log, no host. A program part without any backslash
// gives empty directory and drive and the program part as the name.
LaunchPlan splitDirectoryModeCommand(const std::string& commandText);

}  // namespace wochlauf
