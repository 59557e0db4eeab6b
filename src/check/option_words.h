// The checker's command line looked at word by word before it is parsed, for
// what a parser would quietly take another way: a value on an option that
// takes none, an empty value, an option given twice, and a value after a
// blank where only "=" gives one (the next word would become the file).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wochlauf::check {

// A flag takes no value; an optional value comes only after "="; a needed
// value may also be the next word, as it cannot be mistaken for the file.
enum class Takes { Nothing, ValueAfterEquals, Value };

struct OptionWord {
  std::string_view name;
  Takes takes;
};

// The checker's options: the word pass below and the parser's setup both
// follow this one list, so an option cannot be read two ways.
std::span<const OptionWord> checkerOptions();
const OptionWord* optionNamed(std::string_view name);

// What is wrong with the words, in the checker's own text (check/text.h),
// or nothing. Words after "--" are file names, never options.
std::optional<std::string> optionWordsFault(const std::vector<std::string>& args);

// Whether the words ask for JSON ("--json", "--format=json" or
// "--format json"), whatever else is wrong with them.
bool optionWordsAskForJson(const std::vector<std::string>& args);

}  // namespace wochlauf::check
