// The checker's command: options, reading the files through the host, and the
// reports on the given streams. The exit status: 0 without an error finding,
// 1 with one, 2 when a file cannot be read or the options are wrong.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/machine_view.h"

namespace wochlauf::check {

// `args` are the arguments after the program name. `machine` is this
// machine, which the day runs are followed on unless --ohne-system says
// otherwise; without one they never are.
int pruefen(const std::vector<std::string>& args, HostServices& host, std::ostream& out,
            std::ostream& err, HostMachine* machine = nullptr);

}  // namespace wochlauf::check
