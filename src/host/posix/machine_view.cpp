/*
 * Predicts what a command line would meet on this machine without running it or moving the
 * process. A PosixView sorts each line into a drive change, a directory change, a call or a
 * program, and asks the file system whether the target is there. Changes that would succeed are
 * recorded in its DriveState, so later lines are judged from the new place. Whatever only the
 * shell can decide is answered as having run, so a program is reported missing only after a lookup
 * has failed.
 */
#include "host/posix/machine_view.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "host/ascii.h"
#include "host/machine_answers.h"
#include "host/posix/drive_state.h"
#include "host/posix/interpreter.h"

namespace wochlauf::posix {
namespace {

using Missing = MachineAnswer::Missing;

MachineAnswer ran() { return {}; }

MachineAnswer failed(Missing missing, std::string name) {
  return {CommandOutcome::ChangeFailed, missing, std::move(name)};
}

// The outcome stays Ran, unlike in failed(): a missing program is named in the answer but does not
// count as a failed change of drive or directory.
MachineAnswer notFound(std::string name) {
  return {CommandOutcome::Ran, Missing::Program, std::move(name)};
}

// What the shell runs without looking for a file: its built-ins and the words
// of its grammar.
bool shellOwnWord(std::string_view word) {
  static constexpr std::array<std::string_view, 46> kWords = {
      ".",      ":",     "[",      "alias",   "bg",    "break",   "case",     "cd",
      "command", "continue", "do", "done",    "echo",  "elif",    "else",     "esac",
      "eval",   "exec",  "exit",   "export",  "false", "fc",      "fg",       "fi",
      "for",    "getopts", "hash", "if",      "jobs",  "kill",    "local",    "printf",
      "pwd",    "read",  "readonly", "return", "set",  "shift",   "test",     "then",
      "times",  "trap",  "true",   "type",    "umask", "unset"};
  return std::find(kWords.begin(), kWords.end(), word) != kWords.end() || word == "ulimit" ||
         word == "unalias" || word == "until" || word == "wait" || word == "while" ||
         word == "{" || word == "!";
}

// Variables, quoting, globs, assignments, redirections, separators: what the
// shell makes of such a word is not known before it runs.
bool shellSyntax(std::string_view word) {
  return word.find_first_of("$`'\\*?[]{}~=;&|<>()#") != std::string_view::npos;
}

class PosixView final : public RememberingView<PosixView, DriveState> {
 public:
  PosixView(const DriveMap& drives, const std::string& workingDirectory, Answers& answers)
      : RememberingView(answers), state_(drives, workingDirectory) {
    // state_ is constructed only after the base class, so this call belongs in the body, where
    // hooks that read state_ can work.
    started();
  }

  std::string currentDirectory() override { return state_.currentDirectory(); }

 private:
  friend RememberingView;
  std::string stateKey() const { return state_.key(); }
  const DriveState& state() const { return state_; }
  // Every view of the machine and all it kept share its drives.
  void restore(const DriveState& kept) { state_.standAs(kept); }

  MachineAnswer asked(const std::string& commandLine) {
    const BuiltIn command = builtInOf(commandLine);
    switch (command.kind) {
      // A Drive command must carry its letter in rest, since the first character is read
      // unchecked.
      case BuiltIn::Kind::Drive: return changeDrive(command.rest[0]);
      case BuiltIn::Kind::ChangeDirectory: return changeDirectory(command.rest);
      case BuiltIn::Kind::Call: return call(command.rest);
      case BuiltIn::Kind::None: return program(commandLine);
      case BuiltIn::Kind::Interactive:
      case BuiltIn::Kind::Blank:
      case BuiltIn::Kind::List: break;
    }
    return ran();
  }

  // The interpreter enters a directory with chdir; access asks the same of it
  // without moving the checker.
  static bool enterable(const std::string& path) {
    return isDirectory(path) && access(path.c_str(), X_OK) == 0;
  }

  MachineAnswer changeDrive(char letter) {
    const auto target = state_.directoryOf(letter);
    if (!target) return failed(Missing::Drive, std::string(1, letter) + ":");
    if (!enterable(*target)) return failed(Missing::Directory, state_.showDirectory(*target));
    // Recorded only after both checks, so a failed change leaves the view where it stood.
    state_.entered(letter, *target, true);
    return ran();
  }

  MachineAnswer changeDirectory(std::string_view argument) {
    using Kind = DriveState::DirectoryChange::Kind;
    const DriveState::DirectoryChange change = state_.directoryChange(argument);
    switch (change.kind) {
      case Kind::Show: return ran();
      case Kind::NoDrive: return failed(Missing::Drive, change.shown + ":");
      case Kind::NoDirectory: return failed(Missing::Directory, change.shown);
      case Kind::Enter: break;
    }
    // A directory that exists but may not be searched is reported like a missing one.
    if (access(change.target.path.c_str(), X_OK) != 0)
      return failed(Missing::Directory, change.shown);
    // The last argument tells whether the view itself moves. With D: current, "cd C:\" only
    // records a new directory for C: and the view stays on D:; a later "C:" then leads there.
    state_.entered(change.target.drive, change.target.path,
                   change.target.drive == state_.drive());
    return ran();
  }

  MachineAnswer call(std::string_view arguments) {
    const std::vector<std::string> words = splitWords(arguments);
    if (words.empty()) return ran();
    // Without a batch name, call is judged like the plain line after it: "call keinprogramm_xyz"
    // reports keinprogramm_xyz as missing.
    if (!isBatchName(words.front())) return program(std::string(trimSpacesAndTabs(arguments)));
    return state_.batchFile(words.front()) ? ran() : notFound(words.front());
  }

  // The first word as the interpreter and then the shell look for it.
  MachineAnswer program(const std::string& text) const {
    const std::optional<FirstWord> first = firstWordOf(text);
    if (!first) return ran();
    const std::string& word = first->word;
    if (word.find('/') != std::string::npos) {
      if (shellSyntax(word)) return ran();
      // A relative path starts from the view's directory, because the process's own never follows
      // the changes.
      const std::string path = word.front() == '/' ? word : joinPath(state_.currentPath(), word);
      return isExecutableFile(path) ? ran() : notFound(word);
    }
    if (state_.ownProgram(word)) return ran();
    // This must come before shellSyntax(), which also matches a backslash and would answer that
    // "b\prog.sh" ran. It must come after ownProgram(), which finds programs written with a drive,
    // such as "C:\dir\prog.sh".
    if (hasDrivePrefix(word) || word.find('\\') != std::string::npos) return notFound(word);
    if (shellSyntax(word) || shellOwnWord(word)) return ran();
    return inSearchPath(word) ? ran() : notFound(word);
  }

  bool inSearchPath(const std::string& word) const {
    const char* given = std::getenv("PATH");
    const std::string_view list = given != nullptr ? given : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    std::size_t i = 0;
    // The bound includes list.size() so that an empty last entry counts: "/bin:" has size 5, its
    // colon is at 4, and the round with i = 5 yields "", the current directory. An empty PATH gets
    // one such round too.
    while (i <= list.size()) {
      const std::size_t colon = std::min(list.find(':', i), list.size());
      const std::string dir(list.substr(i, colon - i));
      // The shell runs in the interpreter's current directory.
      const std::string base = dir.empty()     ? state_.currentPath()
                               : dir[0] == '/' ? dir
                                               : joinPath(state_.currentPath(), dir);
      if (isExecutableFile(joinPath(base, word))) return true;
      i = colon + 1;
    }
    return false;
  }

  DriveState state_;
};

// Each view starts afresh from the same drives and directory but shares answers_, so what one view
// has asked can serve the next. The views are given references to these members, so the machine
// has to outlive them.
class PosixMachine final : public HostMachine {
 public:
  PosixMachine(DriveMap drives, std::string workingDirectory)
      : drives_(std::move(drives)), workingDirectory_(std::move(workingDirectory)) {}
  std::unique_ptr<MachineView> viewFromStart() override {
    return std::make_unique<PosixView>(drives_, workingDirectory_, answers_);
  }

 private:
  DriveMap drives_;
  std::string workingDirectory_;
  MachineAnswers<DriveState> answers_;
};

}  // namespace

std::unique_ptr<HostMachine> makeMachine(DriveMap drives, std::string workingDirectory) {
  return std::make_unique<PosixMachine>(std::move(drives), std::move(workingDirectory));
}

}  // namespace wochlauf::posix
