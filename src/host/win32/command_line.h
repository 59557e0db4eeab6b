// The switch text of the tool's command line, taken from the raw line that
// Windows keeps for the process (GetCommandLine), not from the parsed argv:
// quotes and repeated blanks in the tail must reach the tool as typed.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf::win32 {

// Everything after the program name (which may be quoted), leading blanks
// removed, letters as typed, trailing blanks kept.
std::string commandTailOf(std::string_view commandLine);

}  // namespace wochlauf::win32
