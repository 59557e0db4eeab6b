// Where the run log continues. Old editors and copy commands end a text file
// with an end-of-file mark (^Z); new lines must replace that mark rather than
// hide behind it. Shared by every host so the rule is written once.
#pragma once

#include <cstdint>
#include <string_view>

namespace wochlauf {

// How many bytes at the end of a file are searched for the mark.
inline constexpr std::uint64_t kAppendTailLength = 128;

// `tail` holds the last min(fileLength, kAppendTailLength) bytes of a file of
// `fileLength` bytes. Returns the offset at which appending starts: the first
// ^Z within the tail after which only ^Z and NUL padding follow, else the end
// of the file. Nothing but padding is ever written over.
std::uint64_t appendPosition(std::string_view tail, std::uint64_t fileLength);

// What the first line of a run is preceded by: CR LF when it goes to the end
// of a file that ends inside a line (a run killed in the middle of a write,
// text after a ^Z), so that every block begins on a line of its own; nothing
// at a ^Z mark, which old tools put right after a line end, nor after LF.
std::string_view lineEndBeforeAppending(std::string_view tail, std::uint64_t fileLength);

}  // namespace wochlauf
