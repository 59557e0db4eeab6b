// Wires the platform's host to the checker.
#include <iostream>
#include <string>
#include <vector>

#include "check/pruefen.h"
#include "host/platform_host.h"

// argv[0] is left out because pruefen() takes only the arguments after the program name; host and
// machine stay alive until it has returned.
int main(int argc, char** argv) {
  auto host = wochlauf::makePlatformHost(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto machine = wochlauf::makePlatformMachine();
  const int status = wochlauf::check::pruefen(args, *host, std::cout, std::cerr, machine.get());
  std::cout.flush();
  return status;
}
