// The state of one run, created by runProgram and handed to every step.
#pragma once

#include <optional>
#include <string>

#include "calendar/weekday.h"
#include "host/host_services.h"
#include "host/product.h"
#include "schedule/crlf_line_reader.h"

namespace wochlauf {

class LaunchObserver;

struct RunContext {
  explicit RunContext(HostServices& services) : host(services) {}

  HostServices& host;

  const std::string version = product::kVersion;
  const std::string scheduleFileName = product::kScheduleFileName;
  const std::string logFileName = product::kLogFileName;
  const char quoteChar = '"';

  std::string startDirectory;
  std::string startDrive;
  // The start directory as "cd" hands it back to the interpreter.
  std::string startDirectoryForInterpreter;
  bool confirmationMode = false;
  WeekdayCode todayCode;
  std::string yearText;
  std::string monthText;
  std::string dayText;
  long selectedCount = 0;
  // The last entry that was handled to its end: a failure report says where
  // the run stopped.
  long finishedCount = 0;
  bool lineFeedNoteShown = false;  // noteLineFeedLineEnds, once per run
  bool encodingNoteShown = false;  // noteEchoNotUtf8, once per run

  std::optional<CrLfLineReader> scheduleFile;
  std::optional<FileId> logFile;
  LaunchObserver* launchObserver = nullptr;  // the checker's; a run has none
  // False only for a host that never asks for an interruption (the checker's
  // day runs): a hand-over then asks it nothing. Every run keeps it true.
  bool interruptible = true;
};

// Thrown to end the run at once; runProgram catches it and returns `status`.
// The steps that throw it have already written and closed what they must.
struct RunEnded {
  int status;
};

// The quiet end ("a" at the prompt or in the countdown): closes every file,
// writes nothing more and does not return.
[[noreturn]] void abortRun(RunContext& ctx);

// Honours a pending interruption request: "*Unterbrochen*", all files
// closed, the key prompt, end of the run. Called before every step of the run
// and in every pass of every waiting loop, never while a command runs.
void honourBreak(RunContext& ctx);

// Throws away the keys typed so far: at most this many, and only for about
// a second, so that a keyboard that never runs dry cannot hold the run.
inline constexpr long kMostKeysFlushed = 4096;
void flushKeyboard(RunContext& ctx);

// "Beliebige Taste zum Fortsetzen drücken", only when keyboard and console
// are both the interactive console.
void keyPrompt(RunContext& ctx);

}  // namespace wochlauf
