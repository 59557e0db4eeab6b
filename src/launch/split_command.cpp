#include "launch/split_command.h"

#include "launch/quoting.h"

namespace wochlauf {
namespace {

// The split before any quoting: directory and name as the command names them.
struct Parts {
  LaunchPlan plan;  // program part and parameters only
  std::string directory;
  std::string name;
};

Parts splitParts(const std::string& commandText) {
  Parts parts;
  LaunchPlan& plan = parts.plan;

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
  std::string& directory = parts.directory;
  std::string& name = parts.name;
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
  plan.programDrive = driveOf(directory);
  return parts;
}

// The run log's form of directory and name.
LaunchPlan loggedPlan(const Parts& parts) {
  LaunchPlan plan = parts.plan;
  plan.programDirectory = quotedWhenBlank(parts.directory);
  plan.programName = quotedWhenBlank(parts.name);
  return plan;
}

}  // namespace

LaunchPlan splitDirectoryModeCommand(const std::string& commandText) {
  return loggedPlan(splitParts(commandText));
}

DirectoryModeLaunch splitForInterpreter(const std::string& commandText,
                                        const NameQuoting& quoting) {
  const Parts parts = splitParts(commandText);
  return {loggedPlan(parts), quotedForInterpreter(parts.directory, quoting),
          quotedForInterpreter(parts.name, quoting)};
}

}  // namespace wochlauf
