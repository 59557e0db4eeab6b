// The POSIX host: the tool's platform on Linux and other POSIX systems.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host_services.h"

namespace wochlauf::posix {

struct HostOptions {
  int keyboardFd = 0;
  int consoleFd = 1;
  int errorFd = 2;
  bool utf8 = false;  // the console's character set
  std::string commandTail;
};

std::unique_ptr<HostServices> makePosixHost(const HostOptions& options);

}  // namespace wochlauf::posix
