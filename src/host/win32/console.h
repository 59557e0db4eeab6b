// The console as the tool uses it: line output of at most 80 columns ending
// in CR LF, keys polled without waiting, and Ctrl+Break as the interruption.
// Nothing here can be exercised without a real console except the paths for
// redirected handles, so the console-only code is kept to a few direct calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace wochlauf::win32 {

// One key of a console input record: its character, or "\0" and the scan code
// for a key without one (function and cursor keys), or "" for a key that
// gives nothing on its own (Shift, Ctrl, Alt, the lock keys).
// Alt with a character key is such a key without a character, as on a PC
// (Alt+A must never be "a"); AltGr (Ctrl+Alt) types its character.
std::string keyOf(const KEY_EVENT_RECORD& key);

// Keys from standard input. On a console, Ctrl+C must arrive as the key with
// code 3 while the tool polls, so processed input is off from construction to
// destruction except while a command runs (the command's programs expect the
// console as it was). Redirected input gives its bytes as keys; a zero byte
// and the byte after it make one two-character key.
class KeyInput {
 public:
  explicit KeyInput(HANDLE input);
  ~KeyInput();
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;

  std::string poll();
  // Redirected input at its end; a console never ends.
  bool ended();
  // Until a key may be waiting, an interruption request comes, the input
  // ends, `alarm` rings or `milliseconds` pass (INFINITE: no limit).
  // Redirected input from a pipe cannot be waited on: it is looked at again
  // every few tens of milliseconds, or with an alarm (the countdown's next
  // dot) every two seconds at most, so that a countdown whose dots come
  // every two seconds wakes for its dots alone.
  void wait(DWORD milliseconds, HANDLE alarm = nullptr);
  bool isConsole() const { return console_; }

  // Around a command: the console mode as it was given to the tool.
  void restoreMode();
  void enterPollingMode();

 private:
  void readAhead();
  bool keyIncomplete() const;
  std::string pollConsole();
  std::string pollBytes();

  HANDLE input_;
  bool console_ = false;
  DWORD savedMode_ = 0;
  bool pipe_ = false;
  bool ended_ = false;
  std::string pending_;     // redirected bytes read ahead
  std::string repeated_;    // a console key with a repeat count
  unsigned repeatsLeft_ = 0;
};

// Standard output with the column tracked for the 80-column rule
// (host/console_columns.h).
class ConsoleOutput {
 public:
  explicit ConsoleOutput(HANDLE output);

  void writeLine(std::string_view text);
  void writeText(std::string_view text);
  // Ends the line if one is open (before an error message on the same
  // console).
  void endOpenLine();
  // A command has moved the cursor: on a console the column is where the
  // command left it; redirected output is taken to be at a line start.
  void takeColumnFromCursor();
  bool isConsole() const { return console_; }

 private:
  void write(std::string_view bytes);
  void endLine();

  HANDLE output_;
  bool console_ = false;
  bool utf8_ = false;
  int column_ = 0;
};

// Ctrl+Break and the closing of the console window as interruption requests,
// and Ctrl+C too when the keys do not come from the console. The handler runs
// on a thread of its own and only sets flags. While a command runs, Ctrl+C
// belongs to the command's programs.
void installBreakHandler();
void removeBreakHandler();
bool takeBreakRequest();
// An interruption request is waiting; it stays for takeBreakRequest. A
// Ctrl+C that is a key is none.
bool interruptionPending();
// About `milliseconds`, or less when an interruption request comes.
void pauseUnlessBreak(DWORD milliseconds);
void setCommandRunning(bool running);

}  // namespace wochlauf::win32
