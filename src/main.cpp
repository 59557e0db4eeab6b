// Wires the platform's host to the run driver.
#include "host/platform_host.h"
#include "run/run_driver.h"

int main(int argc, char** argv) {
  auto host = wochlauf::makePlatformHost(argc, argv);
  return wochlauf::runProgram(*host);
}
