// Bytes between the single-byte world of schedules and the tool's own texts
// (code page 437) and the UTF-8 of terminals and JSON.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf {

// The tool's own texts are code page 437; this gives their UTF-8 form.
std::string cp437ToUtf8(std::string_view cp437);
void appendCp437AsUtf8(std::string& out, std::string_view cp437);

// The length of the well-formed UTF-8 sequence at the start of `bytes`
// (overlong forms, surrogates and code points above U+10FFFF are not), 0 when
// there is none. A byte below 0x80 is a sequence of one.
std::size_t utf8SequenceAt(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);
// True when `bytes` holds a sequence of two bytes or more: text that a
// UTF-8 editor wrote.
bool holdsUtf8Sequence(std::string_view bytes);

// UTF-8 as it stands; every other byte as the code page 437 character it
// is, so that no byte is lost and none becomes U+FFFD.
std::string utf8OrCp437(std::string_view bytes);

}  // namespace wochlauf
