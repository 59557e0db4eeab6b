// The tool's entry: one whole run against the given host.
#pragma once

#include "host/host_services.h"
#include "run/run_context.h"

namespace wochlauf {

// Performs the whole run and gives the exit status: 0 for every end of a run,
// 1 when a platform failure left the run no sound way on.
int runProgram(HostServices& host);

}  // namespace wochlauf
