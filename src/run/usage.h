// What "wochlauf --help" and "wochlauf --version" print instead of a run.
#pragma once

#include <string>

#include "host/host_services.h"

namespace wochlauf {

// The short usage text: what the tool does, the schedule in brief, the
// switches, where the log goes and where to read more.
void writeUsage(HostServices& host);

// "wochlauf 1.05", and on a second line the source state the build came
// from when the build knew it.
void writeVersion(HostServices& host, const std::string& version);

}  // namespace wochlauf
