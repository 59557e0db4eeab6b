// The host of the platform the tool was built for (host/posix/host.cpp or
// host/win32/host.cpp). It restores the console on every way out, including when
// it is destroyed.
#pragma once

#include <memory>

#include "host/host_services.h"

namespace wochlauf {

std::unique_ptr<HostServices> makePlatformHost(int argc, char** argv);

// The platform interpreter's HostServices::nameQuoting, also for a host that
// stands in for it (the checker's).
NameQuoting platformNameQuoting();

}  // namespace wochlauf
