#include "host/win32/console.h"

#include <atomic>
#include <cstdlib>

#include "host/console_columns.h"

namespace wochlauf::win32 {

namespace {

std::atomic<bool> breakRequested{false};
std::atomic<bool> commandRunning{false};
// Keys come from the console: Ctrl+C is a key then, however it arrives.
std::atomic<bool> ctrlCIsKey{false};
std::atomic<unsigned> ctrlCKeys{0};
// Set by the handler after each request, so that a wait wakes for it. A wait
// resets it, then looks at the flags, then waits: a request in between
// sets it again.
HANDLE breakEvent = nullptr;

void signalBreak() {
  if (breakEvent != nullptr) SetEvent(breakEvent);
}

bool breakPending() { return breakRequested || ctrlCKeys > 0; }

// False when the wait need not begin.
bool armBreakEvent() {
  if (breakEvent != nullptr) ResetEvent(breakEvent);
  return !breakPending();
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // With processed input off a console delivers Ctrl+C as a key record;
      // wine's terminal console still sends the event, so it becomes the key.
      if (commandRunning) return TRUE;
      if (ctrlCIsKey) {
        ++ctrlCKeys;
      } else {
        breakRequested = true;
      }
      signalBreak();
      return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      breakRequested = true;
      signalBreak();
      return TRUE;
    default:
      return FALSE;
  }
}

// The console's input mode must come back however the program ends; an exit
// from deep inside the run skips destructors, so atexit restores it too.
HANDLE modeHandle = nullptr;
DWORD modeToRestore = 0;
std::atomic<bool> modeChanged{false};

void restoreModeAtExit() {
  if (modeChanged.exchange(false)) SetConsoleMode(modeHandle, modeToRestore);
}

}  // namespace

std::string keyOf(const KEY_EVENT_RECORD& key) {
  const char c = key.uChar.AsciiChar;
  const DWORD state = key.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
                   (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0;
  if (c != '\0' && alt && key.wVirtualScanCode > 0 && key.wVirtualScanCode <= 0xFF) {
    // The digit row, - and = have Alt codes of their own: 0x78 to 0x83.
    const WORD scan = key.wVirtualScanCode;
    const WORD code = scan >= 0x02 && scan <= 0x0D ? static_cast<WORD>(scan + 0x76) : scan;
    return std::string{'\0', static_cast<char>(code)};
  }
  if (c != '\0') return std::string(1, c);
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return {};
    default:
      break;
  }
  if (key.wVirtualScanCode == 0 || key.wVirtualScanCode > 0xFF) return {};
  return std::string{'\0', static_cast<char>(key.wVirtualScanCode)};
}

KeyInput::KeyInput(HANDLE input) : input_(input) {
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) {
    ended_ = true;
    return;
  }
  console_ = GetConsoleMode(input_, &savedMode_) != 0;
  pipe_ = !console_ && GetFileType(input_) == FILE_TYPE_PIPE;
  if (console_) {
    static bool registered = false;
    if (!registered) registered = std::atexit(restoreModeAtExit) == 0;
    enterPollingMode();
    ctrlCIsKey = true;
  }
}

KeyInput::~KeyInput() {
  if (console_) ctrlCIsKey = false;
  restoreMode();
}

void KeyInput::enterPollingMode() {
  if (!console_) return;
  modeHandle = input_;
  modeToRestore = savedMode_;
  modeChanged = true;
  // Virtual-terminal input would turn cursor keys into escape sequences.
  SetConsoleMode(input_, savedMode_ & ~DWORD{ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT});
}

void KeyInput::restoreMode() {
  if (console_) restoreModeAtExit();
}

std::string KeyInput::poll() { return console_ ? pollConsole() : pollBytes(); }

std::string KeyInput::pollConsole() {
  for (unsigned waiting = ctrlCKeys; waiting > 0;) {
    if (ctrlCKeys.compare_exchange_weak(waiting, waiting - 1)) return "\x03";
  }
  if (repeatsLeft_ > 0) {
    --repeatsLeft_;
    return repeated_;
  }
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return {};
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputA(input_, &record, 1, &read) || read == 0) return {};
    // Key releases, mouse, focus and size events are read and dropped, so
    // that the input handle is only signalled while a key is waiting.
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    std::string key = keyOf(record.Event.KeyEvent);
    if (key.empty()) continue;
    if (record.Event.KeyEvent.wRepeatCount > 1) {
      repeated_ = key;
      repeatsLeft_ = record.Event.KeyEvent.wRepeatCount - 1u;
    }
    return key;
  }
}

void KeyInput::readAhead() {
  if (ended_) return;
  char buffer[256];
  DWORD wanted = sizeof buffer;
  bool open = true;
  if (pipe_) {
    // Reading an empty pipe would wait for its writer. The peek fails once
    // the writer has gone and the pipe is drained.
    DWORD available = 0;
    open = PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) != 0;
    if (open && available == 0) return;
    if (open && available < wanted) wanted = available;
  }
  DWORD read = 0;
  if (open && ReadFile(input_, buffer, wanted, &read, nullptr) && read > 0) {
    pending_.append(buffer, read);
    return;
  }
  ended_ = true;
  // A zero byte at the very end has lost its scan code: no key.
  if (pending_ == std::string(1, '\0')) pending_.clear();
}

bool KeyInput::keyIncomplete() const {
  return pending_.empty() || pending_ == std::string(1, '\0');
}

std::string KeyInput::pollBytes() {
  if (keyIncomplete()) readAhead();
  if (pending_.empty()) return {};
  const std::size_t length = pending_[0] == '\0' ? 2 : 1;
  if (pending_.size() < length) return {};  // its scan code is still on the way
  std::string key = pending_.substr(0, length);
  pending_.erase(0, length);
  return key;
}

bool KeyInput::ended() {
  if (console_) return false;
  if (keyIncomplete()) readAhead();
  return pending_.empty() && ended_;
}

void KeyInput::wait(DWORD milliseconds, HANDLE alarm) {
  // How often redirected input from a pipe is looked at while waiting.
  constexpr DWORD kPipeLookMs = 50;
  constexpr DWORD kPipeLookWithAlarmMs = 2000;
  HANDLE handles[3];
  DWORD count = 0;
  if (console_) {
    if (repeatsLeft_ > 0 || !armBreakEvent()) return;
    handles[count++] = input_;
  } else {
    if (!keyIncomplete()) return;
    const bool over = ended();  // reads ahead what there is
    if (!keyIncomplete() || (over && milliseconds == INFINITE) || !armBreakEvent()) return;
    // At the end of the input only the clock is left to wait for.
    const DWORD look = alarm != nullptr ? kPipeLookWithAlarmMs : kPipeLookMs;
    if (!over && milliseconds > look) milliseconds = look;
  }
  if (breakEvent != nullptr) handles[count++] = breakEvent;
  if (alarm != nullptr) handles[count++] = alarm;
  if (count == 0) {
    Sleep(milliseconds);
  } else {
    WaitForMultipleObjects(count, handles, FALSE, milliseconds);
  }
}

ConsoleOutput::ConsoleOutput(HANDLE output) : output_(output) {
  DWORD mode = 0;
  console_ = output_ != nullptr && output_ != INVALID_HANDLE_VALUE &&
             GetConsoleMode(output_, &mode) != 0;
  // The tool's own texts are recoded for the console's code page, which may
  // give characters of several bytes.
  utf8_ = console_ && GetConsoleOutputCP() == CP_UTF8;
}

void ConsoleOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;  // a console that is gone takes nothing; the run goes on
    }
    bytes.remove_prefix(written);
  }
}

void ConsoleOutput::endLine() {
  // A console of 80 columns has already moved the cursor to the next line
  // after the 80th character; a line end there would leave an empty line.
  CONSOLE_SCREEN_BUFFER_INFO info;
  const bool wrapped = console_ && column_ > 0 && GetConsoleScreenBufferInfo(output_, &info) &&
                       info.dwCursorPosition.X == 0;
  if (!wrapped) write("\r\n");
  column_ = 0;
}

void ConsoleOutput::writeLine(std::string_view text) {
  write(text);
  column_ = advanceColumn(column_, text, utf8_);
  endLine();
}

void ConsoleOutput::writeText(std::string_view text) {
  if (needsBreakBefore(column_, textColumns(text, utf8_))) endLine();
  write(text);
  column_ = advanceColumn(column_, text, utf8_);
}

void ConsoleOutput::endOpenLine() {
  if (column_ > 0) endLine();
}

void ConsoleOutput::takeColumnFromCursor() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  column_ = console_ && GetConsoleScreenBufferInfo(output_, &info) && info.dwCursorPosition.X > 0
                ? info.dwCursorPosition.X
                : 0;
}

void installBreakHandler() {
  if (breakEvent == nullptr) breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
}

void pauseUnlessBreak(DWORD milliseconds) {
  if (!armBreakEvent()) return;
  if (breakEvent != nullptr) {
    WaitForSingleObject(breakEvent, milliseconds);
  } else {
    Sleep(milliseconds);
  }
}

void removeBreakHandler() { SetConsoleCtrlHandler(onControl, FALSE); }

bool takeBreakRequest() { return breakRequested.exchange(false); }

bool interruptionPending() { return breakRequested; }

void setCommandRunning(bool running) { commandRunning = running; }

}  // namespace wochlauf::win32
