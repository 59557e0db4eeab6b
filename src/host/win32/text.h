// Text between the tool's single-byte world and Windows' UTF-16 one. The
// schedule file, the interpreter's listings and the console all speak the
// console's code page (the OEM one unless chcp changed it, and the OEM one
// without a console), so that is what paths and command lines are decoded
// from.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf::win32 {

// The code page cmd.exe reads a batch file in (CP_OEMCP without a console).
unsigned interpreterCodePage();
std::wstring fromOem(std::string_view text);
std::string toOem(std::wstring_view text);
std::string toUtf8(std::wstring_view text);

// A text of code page 437 as the same characters in `codePage`. Code page 0
// (no console to ask) and 437 itself leave it unchanged, and so does a code
// page the system cannot convert to.
std::string recode437(std::string_view cp437, unsigned codePage);
void appendRecoded437(std::string& out, std::string_view cp437, unsigned codePage);

// The system's own words for `error` (GetLastError), without the line end,
// in the code page of the console the message will be shown on.
std::string systemReason(unsigned long error);

}  // namespace wochlauf::win32
