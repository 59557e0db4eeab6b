// A directory-mode command taken apart: the launcher starts the program from
// its own drive and directory by its bare name, and the run log keeps the
// five parts. Here, below both, so that neither reaches up to the other.
#pragma once

#include <string>

namespace wochlauf {

struct LaunchPlan {
  std::string programPart;
  std::string parameters;
  std::string programDirectory;  // quoted when it holds a blank
  std::string programDrive;      // never quoted
  std::string programName;       // quoted when it holds a blank
};

}  // namespace wochlauf
