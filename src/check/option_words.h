// The checker's command line looked at word by word before it is parsed, for
// what a parser would quietly take another way: a value on an option that
// takes none, an empty value, an option given twice, and a value after a
// blank where only "=" gives one (the next word would become the file).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wochlauf::check {

// What is wrong with the words, in the checker's own text (check/text.h),
// or nothing. Words after "--" are file names, never options.
std::optional<std::string> optionWordsFault(const std::vector<std::string>& args);

// Whether the words ask for JSON ("--json", "--format=json" or
// "--format json"), whatever else is wrong with them.
bool optionWordsAskForJson(const std::vector<std::string>& args);

}  // namespace wochlauf::check
