// The POSIX host's view of this machine (host/machine_view.h): the
// interpreter's drives, directories and program search, followed on a
// DriveState of its own and asked of the file system with stat and access.
#pragma once

#include <memory>
#include <string>

#include "host/machine_view.h"
#include "host/posix/drive_map.h"

namespace wochlauf::posix {

// Views that start on `drives` in `workingDirectory`, as a run started there.
std::unique_ptr<HostMachine> makeMachine(DriveMap drives, std::string workingDirectory);

}  // namespace wochlauf::posix
