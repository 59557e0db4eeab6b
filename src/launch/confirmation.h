// Confirmation mode ("/p"): ask p/u/a before each selected entry.
#pragma once

#include <string>

namespace wochlauf {

struct RunContext;

void readCommandLineSwitch(RunContext& ctx);

// "" outside confirmation mode, else "p" or "u"; "a" ends the run.
std::string askConfirmation(RunContext& ctx);

}  // namespace wochlauf
