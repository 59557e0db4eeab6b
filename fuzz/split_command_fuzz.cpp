// Arbitrary command texts through the directory-mode splitter. The five
// fields must give back what they were taken from: the program part and the
// parameters make up the command, the directory and the name make up the
// program part, and only the fields that may be quoted are, exactly when
// they hold a blank.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launch/split_command.h"

namespace {

using wochlauf::LaunchPlan;

void check(bool holds, const char* what, const std::string& input) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\ninput: \"%s\"\n", what, input.c_str());
  std::abort();
}

bool hasBlank(const std::string& text) { return text.find(' ') != std::string::npos; }

// The quoting a field gets: double quotes around it when it holds a blank.
std::string quotedWhenBlank(const std::string& raw) {
  return hasBlank(raw) ? '"' + raw + '"' : raw;
}

void checkPlan(const std::string& command) {
  const LaunchPlan plan = wochlauf::splitDirectoryModeCommand(command);
  const std::string& part = plan.programPart;

  // Program part, blanks, parameters: nothing lost, nothing added.
  check(command.compare(0, part.size(), part) == 0, "the program part starts the command",
        command);
  check(part.empty() || part.back() != ' ', "the program part has no trailing blank", command);
  const std::size_t gapEnd = command.find_first_not_of(' ', part.size());
  const std::string afterGap = gapEnd == std::string::npos ? "" : command.substr(gapEnd);
  check(plan.parameters == afterGap, "the parameters are the rest after the blanks", command);
  if (!plan.parameters.empty()) {
    check(gapEnd > part.size(), "a blank separates program part and parameters", command);
  }
  // The program part ends at the first blank outside quotes; after an
  // unclosed quote it takes the whole command but its trailing blanks.
  std::size_t end = command.size();
  bool inside = false;
  for (std::size_t i = 0; i < command.size() && end == command.size(); ++i) {
    if (command[i] == '"') inside = !inside;
    if (command[i] == ' ' && !inside) end = i;
  }
  std::string expectedPart = command.substr(0, end);
  while (!expectedPart.empty() && expectedPart.back() == ' ') expectedPart.pop_back();
  check(part == expectedPart, "the program part ends at the first blank outside quotes",
        command);

  // The program part without its opening and closing quote is the directory,
  // a backslash and the name; without a backslash it is the name alone.
  std::string bare = part;
  if (!bare.empty() && bare.front() == '"') bare.erase(0, 1);
  if (!bare.empty() && bare.back() == '"') bare.pop_back();
  const std::size_t backslash = bare.rfind('\\');
  const std::string directory = backslash == std::string::npos ? "" : bare.substr(0, backslash);
  const std::string name = backslash == std::string::npos ? bare : bare.substr(backslash + 1);

  check(plan.programDirectory == quotedWhenBlank(directory),
        "the directory is the text before the last backslash, quoted exactly when it holds a blank",
        command);
  check(plan.programName == quotedWhenBlank(name),
        "the name is the text after the last backslash, quoted exactly when it holds a blank",
        command);
  check(plan.programDrive == directory.substr(0, 2),
        "the drive is the directory's first two characters, never quoted", command);
  check(directory.empty() == plan.programDrive.empty(), "a drive comes only with a directory",
        command);
  check(plan.programDrive.size() <= 2, "a drive is at most two characters", command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string command(reinterpret_cast<const char*>(data), size);
  checkPlan(command);
  // As the schedule reader hands it over: no blanks at the ends.
  const std::size_t first = command.find_first_not_of(' ');
  if (first != std::string::npos) {
    const std::size_t last = command.find_last_not_of(' ');
    checkPlan(command.substr(first, last - first + 1));
  }
  return 0;
}
