// The host of the platform the tool was built for (host/posix/host.cpp or
// host/win32/host.cpp). It restores the console on every way out, including when
// it is destroyed.
#pragma once

#include <memory>

#include "host/host_services.h"

namespace wochlauf {

std::unique_ptr<HostServices> makePlatformHost(int argc, char** argv);

}  // namespace wochlauf
