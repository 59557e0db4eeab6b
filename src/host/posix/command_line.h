// The switch text of the tool's command line. A POSIX shell has already split
// the line into words, so the tail is rebuilt from them.
#pragma once

#include <string>

namespace wochlauf::posix {

// argv[1..] joined by single blanks, leading blanks removed, letters as
// typed, trailing blanks kept.
std::string commandTailOf(int argc, char** argv);

}  // namespace wochlauf::posix
