// A machine of drives, directories and programs by their DOS names, for
// tests in which a whole run and the checker's preview must meet the same
// things: the scripted host's interpreter answers from one view of it, each
// of the checker's day runs from a view of its own.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/machine_view.h"

namespace wochlauf::testing {

class ScriptedMachine final : public HostMachine {
 public:
  // Names in upper case, without a trailing backslash; a drive's root
  // exists with the drive.
  std::set<char> drives{'C'};
  std::set<std::string> directories;
  std::set<std::string> programs;  // full names, "C:\TOOLS\SCAN.EXE"
  std::vector<std::string> searchPath;  // searched after the current directory
  std::string start = "C:\\WORK";

  std::unique_ptr<MachineView> viewFromStart() override;
};

}  // namespace wochlauf::testing
