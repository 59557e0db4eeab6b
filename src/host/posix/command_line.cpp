/*
 * Rebuilds the switch text word by word; an empty argument still adds its separating blank.
 */
#include "host/posix/command_line.h"

#include "host/ascii.h"

namespace wochlauf::posix {

std::string commandTailOf(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail += argv[i];
  }
  return std::string(trimLeadingSpaces(tail));
}

}  // namespace wochlauf::posix
