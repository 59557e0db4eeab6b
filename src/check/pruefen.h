// The checker's command: options, reading the files through the host, and the
// reports on the given streams. The exit status: 0 without an error finding,
// 1 with one, 2 when a file cannot be read or the options are wrong.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/host_services.h"

namespace wochlauf::check {

// `args` are the arguments after the program name.
int pruefen(const std::vector<std::string>& args, HostServices& host, std::ostream& out,
            std::ostream& err);

}  // namespace wochlauf::check
