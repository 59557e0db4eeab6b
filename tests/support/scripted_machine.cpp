/*
 * Plays a DOS command interpreter far enough to tell whether a drive or directory change or a
 * program start would succeed, without touching the real file system. Each view keeps its own
 * selected drive and one current directory per drive, while the drives, directories and programs
 * are read from the shared ScriptedMachine. A line passed to look is sorted by its first word, and
 * a successful change alters the state that later lines meet, so lines must be given in running
 * order. Failed changes leave that state as it was.
 */
#include "support/scripted_machine.h"

#include <cctype>
#include <string_view>

namespace wochlauf::testing {
namespace {

using Missing = MachineAnswer::Missing;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string unquoted(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

bool isDrive(const std::string& text) {
  return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

class ScriptedView final : public MachineView {
 public:
  // The view keeps a reference, so the machine must outlive it. The start directory is taken as it
  // stands and must begin with an upper-case drive letter.
  explicit ScriptedView(const ScriptedMachine& machine) : machine_(machine) {
    drive_ = machine.start[0];
    current_[drive_] = machine.start;
  }

  // The returned reference points at answer_, which the next call overwrites; copy whatever has to
  // last longer.
  const MachineAnswer& look(const std::string& commandLine) override {
    answer_ = answerTo(commandLine);
    return answer_;
  }

  std::string currentDirectory() override { return directoryOf(drive_); }

 private:
  MachineAnswer answerTo(const std::string& commandLine) {
    const std::string line = trimmed(commandLine);
    const std::string word = upper(line.substr(0, line.find(' ')));
    if (isDrive(line)) return selectDrive(static_cast<char>(std::toupper(line[0])));
    if (word == "CD") return changeDirectory(unquoted(trimmed(line.substr(2))));
    if (word == "CALL") return program(trimmed(line.substr(4)));
    if (line.empty() || word == "ECHO" || word == "DIR") return {};
    return program(line);
  }

  std::string directoryOf(char drive) const {
    const auto it = current_.find(drive);
    return it != current_.end() ? it->second : std::string{drive, ':', '\\'};
  }

  bool exists(const std::string& directory) const {
    // Three characters can only be a root such as "C:\", which is not listed in directories;
    // changeDirectory has checked the drive before.
    return directory.size() == 3 || machine_.directories.count(directory) != 0;
  }

  // "X:\A\B" for a path in DOS form; ".." goes up, never above the root.
  std::string absolute(std::string path) const {
    char drive = drive_;
    if (path.size() >= 2 && path[1] == ':') {
      drive = static_cast<char>(std::toupper(path[0]));
      path.erase(0, 2);
    }
    std::string full = !path.empty() && path[0] == '\\' ? std::string{drive, ':'}
                                                        : directoryOf(drive);
    // A root loses its backslash here because each part brings its own. From "C:\WORK", "..\tools"
    // shrinks to "C:" and then grows to "C:\TOOLS".
    if (full.size() == 3) full.pop_back();
    std::size_t at = 0;
    while (at <= path.size()) {
      const std::size_t end = std::min(path.find('\\', at), path.size());
      const std::string part = upper(path.substr(at, end - at));
      if (part == "..") {
        if (full.size() > 2) full.erase(full.rfind('\\'));
      } else if (!part.empty() && part != ".") {
        full += "\\" + part;
      }
      at = end + 1;
    }
    return full.size() == 2 ? full + "\\" : full;
  }

  MachineAnswer selectDrive(char drive) {
    if (machine_.drives.count(drive) == 0)
      return {CommandOutcome::ChangeFailed, Missing::Drive, std::string{drive, ':'}};
    drive_ = drive;
    return {};
  }

  MachineAnswer changeDirectory(const std::string& path) {
    if (path.empty() || isDrive(path)) return {};
    const std::string full = absolute(path);
    if (machine_.drives.count(full[0]) == 0)
      return {CommandOutcome::ChangeFailed, Missing::Drive, full.substr(0, 2)};
    if (!exists(full)) return {CommandOutcome::ChangeFailed, Missing::Directory, path};
    // Stored under the drive of the path, not the selected one: "CD D:\DATA" on C: leaves C:
    // selected and takes effect once "D:" is entered.
    current_[full[0]] = full;
    return {};
  }

  MachineAnswer program(const std::string& line) const {
    const std::string name = unquoted(line.substr(0, line.find(' ')));
    if (name.empty()) return {};
    // A name with a path is looked up in that one place; a bare name tries the current directory
    // first, then searchPath in order.
    if (name.find_first_of("\\:") != std::string::npos) {
      if (machine_.programs.count(absolute(name)) != 0) return {};
    } else {
      std::vector<std::string> places{directoryOf(drive_)};
      places.insert(places.end(), machine_.searchPath.begin(), machine_.searchPath.end());
      for (std::string place : places) {
        if (place.back() != '\\') place += '\\';
        if (machine_.programs.count(place + upper(name)) != 0) return {};
      }
    }
    // An unknown program still counts as Ran, unlike a failed change; only Missing::Program tells
    // it apart.
    return {CommandOutcome::Ran, Missing::Program, name};
  }

  const ScriptedMachine& machine_;
  char drive_;
  std::map<char, std::string> current_;
  MachineAnswer answer_;  // the answer of the line looked at last
};

}  // namespace

std::unique_ptr<MachineView> ScriptedMachine::viewFromStart() {
  return std::make_unique<ScriptedView>(*this);
}

}  // namespace wochlauf::testing
