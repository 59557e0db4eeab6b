// What the environment's locale name tells of the console's character set,
// before (and mostly instead of) asking the C library to load the locale:
// loading it reads four files and costs more than the rest of the start-up
// up to the first command.
#pragma once

#include <optional>
#include <string_view>

namespace wochlauf::posix {

// The name setlocale(LC_CTYPE, "") would take: LC_ALL, LC_CTYPE, LANG, the
// first of them set and not empty; "" when none is.
std::string_view ctypeLocaleName(const char* lcAll, const char* lcCtype, const char* lang);

// UTF-8 or not as the name says it: "C", "POSIX" and "" are the C locale,
// language[_territory].codeset[@modifier] names its codeset. Nothing when
// the name does not tell (no codeset, a path, an alias): then only the C
// library knows.
std::optional<bool> utf8ByLocaleName(std::string_view name);

// A codeset name as nl_langinfo(CODESET) gives it: is it UTF-8?
bool codesetIsUtf8(std::string_view codeset);

}  // namespace wochlauf::posix
