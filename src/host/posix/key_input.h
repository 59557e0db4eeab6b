// Keys from standard input: a terminal in key mode, its bytes turned into PC
// keys, or a pipe or file whose bytes are keys one by one. Every wait sleeps
// on the keyboard and the signal watch together, so that neither a key nor
// an interruption request waits for a timeout, and none spins a core.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "host/posix/key_decoder.h"
#include "host/posix/terminal.h"
#include "host/posix/wake_timer.h"

namespace wochlauf::posix {

class KeyInput {
 public:
  // `fd` is the keyboard; `terminal` and `signals` are the host's, and must
  // outlive this.
  KeyInput(int fd, Terminal& terminal, SignalWatch& signals, bool utf8);
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;

  // As HostServices: never waits; "" when no key is waiting.
  std::string poll();
  // Keyboard input has ended for good. Only the prompts ask this: a terminal
  // that has hung up then becomes an interruption request.
  bool ended();
  // As HostServices: also wakes on the first instant of that reading.
  // `readAt` is the clock's instant at the reading the caller chose the
  // second by, when it has one: the wait counts from there.
  void waitForKeyOrSecond(long secondOfDay, const std::optional<timespec>& readAt = std::nullopt);
  void waitForKey();
  void pause(int milliseconds);

  // Tests only: runs in every wait after its last look at the interruption
  // request, right before it sleeps, where a signal must still end it.
  void beforeSleepForTest(std::function<void()> hook) { beforeSleep_ = std::move(hook); }

 private:
  std::string takeKey();
  void readTerminalKeys();
  void waitForInput(const timespec* moment, const timespec& now);
  bool sleepOn(bool keyboard, const timespec* limit, int alarm = -1, bool* rang = nullptr);
  void endKeyboard() { ended_ = true; }
  bool readTerminalBytes(int timeoutMs);
  std::optional<char> readPipeByte();

  int fd_;
  Terminal& terminal_;
  SignalWatch& signals_;
  KeyDecoder decoder_;
  WakeTimer timer_;
  std::deque<std::string> keys_;
  std::optional<char> pushedBack_;
  bool ended_ = false;
  bool hangUpReported_ = false;
  std::function<void()> beforeSleep_;
};

}  // namespace wochlauf::posix
