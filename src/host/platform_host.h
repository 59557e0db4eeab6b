// The host of the platform the tool was built for (host/posix/host.cpp or
// host/win32/host.cpp). It restores the console on every way out, including when
// it is destroyed.
#pragma once

#include <memory>

#include "host/host_services.h"
#include "host/machine_view.h"

namespace wochlauf {

std::unique_ptr<HostServices> makePlatformHost(int argc, char** argv);

// The platform interpreter's HostServices::nameQuoting, also for a host that
// stands in for it (the checker's).
NameQuoting platformNameQuoting();
// The view of this machine that the checker follows each day's run through,
// from the directory the process stands in.
std::unique_ptr<HostMachine> makePlatformMachine();

}  // namespace wochlauf
