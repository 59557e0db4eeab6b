// A HostServices put together from separate parts, for a caller that has only
// some concerns of a platform (the checker's day runs, tests): each call goes
// to the part of its concern. A part left out is one the caller's run must
// never use; a call that reaches it throws std::logic_error.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/host_services.h"

namespace wochlauf {

// The parts a ComposedHost may call, null meaning left out. The pointers own nothing: whoever
// fills them in must keep the objects alive for as long as the host is used.
struct HostParts {
  HostInterpreter* interpreter = nullptr;
  HostConsole* console = nullptr;
  HostKeyboard* keyboard = nullptr;
  HostClock* clock = nullptr;
  HostCommandLine* commandLine = nullptr;
  HostFiles* files = nullptr;
};

// Forwards its calls through part(), which throws before any part is touched when the pointer is
// null; only closeAllFiles() does without it. The host keeps no state beyond the pointers, so open
// files, pending keys and the order of calls are the parts' own matter.
class ComposedHost final : public HostServices {
 public:
  // No pointer is checked here: a missing part shows only when a call needs it.
  explicit ComposedHost(const HostParts& parts) : parts_(parts) {}

  CommandOutcome runCommand(const std::string& text) override {
    return part(parts_.interpreter).runCommand(text);
  }
  NameQuoting nameQuoting() override { return part(parts_.interpreter).nameQuoting(); }
  std::string currentDirectory() override { return part(parts_.interpreter).currentDirectory(); }

  void writeLine(const std::string& text) override { part(parts_.console).writeLine(text); }
  void writeText(const std::string& text) override { part(parts_.console).writeText(text); }
  void writeError(const std::string& text) override { part(parts_.console).writeError(text); }
  std::string ownText(std::string_view cp437) override {
    return part(parts_.console).ownText(cp437);
  }
  // Forwarded although HostConsole has a version of its own, so that a console part's override
  // takes effect. Without a console it throws and `out` stays as it was.
  void appendOwnText(std::string& out, std::string_view cp437) override {
    part(parts_.console).appendOwnText(out, cp437);
  }

  // All waiting belongs to the keyboard part, even pause() and the wait for a second of the day: a
  // clock part alone does not let a run wait.
  std::string pollKey() override { return part(parts_.keyboard).pollKey(); }
  bool breakRequested() override { return part(parts_.keyboard).breakRequested(); }
  bool keyboardEnded() override { return part(parts_.keyboard).keyboardEnded(); }
  bool interactiveConsole() override { return part(parts_.keyboard).interactiveConsole(); }
  void waitForKeyOrSecond(long secondOfDay) override {
    part(parts_.keyboard).waitForKeyOrSecond(secondOfDay);
  }
  void waitForKey() override { part(parts_.keyboard).waitForKey(); }
  void pause(int milliseconds) override { part(parts_.keyboard).pause(milliseconds); }

  std::string dateText() override { return part(parts_.clock).dateText(); }
  std::string timeText() override { return part(parts_.clock).timeText(); }

  std::string commandTail() override { return part(parts_.commandLine).commandTail(); }

  FileStatus fileStatus(const std::string& name) override {
    return part(parts_.files).fileStatus(name);
  }
  // The FileId is passed on unchanged here and in the calls that take it, so its meaning is up to
  // the files part.
  FileId openForReading(const std::string& name) override {
    return part(parts_.files).openForReading(name);
  }
  std::size_t readBytes(FileId file, char* buffer, std::size_t capacity) override {
    return part(parts_.files).readBytes(file, buffer, capacity);
  }
  std::unique_ptr<FileBlocks> readBlocks(FileId file, std::size_t blockSize) override {
    return part(parts_.files).readBlocks(file, blockSize);
  }
  void closeFile(FileId file) override { part(parts_.files).closeFile(file); }
  FileTrust trustworthy(const std::string& name) override {
    return part(parts_.files).trustworthy(name);
  }
  FileId openForAppending(const std::string& name) override {
    return part(parts_.files).openForAppending(name);
  }
  void writeBytes(FileId file, std::string_view bytes) override {
    part(parts_.files).writeBytes(file, bytes);
  }
  void deleteFile(const std::string& name) override { part(parts_.files).deleteFile(name); }
  bool claimScratchFile(const std::string& name) override {
    return part(parts_.files).claimScratchFile(name);
  }
  void releaseScratchFile() override { part(parts_.files).releaseScratchFile(); }
  // With no files part nothing can be open.
  void closeAllFiles() override {
    // Going through part() would throw here and turn an orderly end of a run without files into an
    // error.
    if (parts_.files != nullptr) parts_.files->closeAllFiles();
  }

 private:
  // A template, so that one null check serves all six kinds of part.
  template <class Part>
  static Part& part(Part* given) {
    if (given == nullptr) throw std::logic_error("Interner Fehler: dieser Host hat den Teil nicht");
    return *given;
  }

  // A copy of the pointers: changing the caller's HostParts later does not redirect the host.
  HostParts parts_;
};

}  // namespace wochlauf
