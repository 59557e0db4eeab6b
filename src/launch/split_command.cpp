#include "launch/split_command.h"

namespace wochlauf {
namespace {

std::string wrapWhenBlank(std::string text) {
  if (text.find(' ') == std::string::npos) return text;
  return '"' + text + '"';
}

}  // namespace

LaunchPlan splitDirectoryModeCommand(const std::string& commandText) {
  LaunchPlan plan;

  // The program part ends at the first blank outside double quotes; after an
  // unclosed quote nothing ends it.
  std::size_t end = commandText.size();
  bool insideQuotes = false;
  for (std::size_t i = 0; i < commandText.size(); ++i) {
    if (commandText[i] == '"') insideQuotes = !insideQuotes;
    if (commandText[i] == ' ' && !insideQuotes) {
      end = i;
      break;
    }
  }
  plan.programPart = commandText.substr(0, end);
  while (!plan.programPart.empty() && plan.programPart.back() == ' ')
    plan.programPart.pop_back();
  if (end < commandText.size()) {
    const auto first = commandText.find_first_not_of(' ', end + 1);
    if (first != std::string::npos) plan.parameters = commandText.substr(first);
  }

  const auto backslash = plan.programPart.rfind('\\');
  std::string directory;
  std::string name;
  if (backslash == std::string::npos) {
    // No directory to change to: the program part is called as it is.
    name = plan.programPart;
    if (!name.empty() && name.front() == '"') name.erase(0, 1);
  } else {
    directory = plan.programPart.substr(0, backslash);
    if (!directory.empty() && directory.front() == '"') directory.erase(0, 1);
    name = plan.programPart.substr(backslash + 1);
  }
  if (!name.empty() && name.back() == '"') name.pop_back();

  plan.programDrive = directory.substr(0, 2);
  plan.programDirectory = wrapWhenBlank(std::move(directory));
  plan.programName = wrapWhenBlank(std::move(name));
  return plan;
}

}  // namespace wochlauf
