// The one test for a batch file in a command, shared by the launch and the
// checker's finding on a marker in other letter case.
#pragma once

#include <string_view>

namespace wochlauf {

// ".bat" in lower case, anywhere in the command: not only at its end, and in
// directory mode also inside the directory or the parameters. "NIGHT.BAT" is
// no batch file to the run and is started without "call ".
inline bool hasBatchMarker(std::string_view command) {
  return command.find(".bat") != std::string_view::npos;
}

}  // namespace wochlauf
