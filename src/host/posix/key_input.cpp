#include "host/posix/key_input.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "host/posix/clock.h"

namespace wochlauf::posix {
namespace {

// A terminal sends the bytes of one key press together; an ESC with nothing
// after it for this long was the Escape key itself.
constexpr int kSequencePauseMs = 30;

// A wait for a reading with the alarm set still has a poll limit: a second
// after the alarm's moment, and as much more as the poll's clock may lag
// the system clock (1/64), so that it does not end a wait before the alarm
// rings. It ends the wait when the clock was set back meanwhile (the alarm
// then rings later) or when an alarm does not ring at all. Without the
// alarm the poll is timed by that other clock itself: a millisecond late
// rather than early.
constexpr long long kBackstopNs = 1'000'000'000LL;
constexpr long long kMarginNs = 1'000'000LL;

// A woken process may wait that long for a processor on a busy machine,
// longer than a dot may be late. So the alarm rings this much before the
// moment, and the rest is waited out awake, reading the clock: a dot's
// worth of spinning, which no wait for a key or a signal ever does.
constexpr long long kAwakeNs = 2'000'000LL;

timespec realNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Returns at `moment` (CLOCK_REALTIME), or after twice the awake stretch on
// the monotonic clock, however the system clock is set meanwhile: a clock
// set back is the countdown's to notice, not this loop's to sit out.
void waitAwakeUntil(const timespec& moment) {
  const long long due = nanosecondsOf(moment);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const long long giveUp = nanosecondsOf(start) + 2 * kAwakeNs;
  for (;;) {
    if (nanosecondsOf(realNow()) >= due) return;
    timespec mono{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    if (nanosecondsOf(mono) >= giveUp) return;
  }
}

}  // namespace

KeyInput::KeyInput(int fd, Terminal& terminal, SignalWatch& signals, bool utf8)
    : fd_(fd), terminal_(terminal), signals_(signals), decoder_(utf8) {}

std::string KeyInput::poll() {
  if (terminal_.isTerminal()) {
    if (keys_.empty() && terminal_.enterKeyMode()) readTerminalKeys();
    return takeKey();
  }
  if (pushedBack_) {
    const char c = *pushedBack_;
    pushedBack_.reset();
    return std::string(1, c);
  }
  if (const auto byte = readPipeByte()) return std::string(1, *byte);
  return "";
}

// A terminal that has hung up ends a prompt as an interruption (the SIGHUP
// that does not always come: ignored under nohup, or sent to the session
// leader alone); elsewhere, in a countdown, a hang-up only ends the keys,
// and an unattended run goes on.
bool KeyInput::ended() {
  if (!ended_ && keys_.empty() && !pushedBack_ && terminal_.isTerminal()) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) endKeyboard();
  }
  if (ended_ && terminal_.isTerminal() && !hangUpReported_) {
    hangUpReported_ = true;
    signals_.reportHangUp();
  }
  if (ended_) return true;
  if (!keys_.empty() || pushedBack_ || terminal_.isTerminal()) return false;
  // The only way to tell a pipe's end from a pause is to read: keep the
  // byte for the next poll.
  pushedBack_ = readPipeByte();
  return ended_;
}

// The moment comes from the caller's reading, the limit from this one: a
// clock set between the two would otherwise stretch the wait to the wanted
// second by the new time, up to half a day away. Set back since, the clock
// ends the wait at once, and the caller's next reading sees the new time;
// set forward past the moment, likewise.
void KeyInput::waitForKeyOrSecond(long secondOfDay, const std::optional<timespec>& readAt) {
  const timespec now = realNow();
  const timespec basis = readAt.value_or(now);
  if (nanosecondsOf(now) < nanosecondsOf(basis)) return;
  const timespec moment = momentOfReading(secondOfDay, basis);
  waitForInput(&moment, now);
}

void KeyInput::waitForKey() { waitForInput(nullptr, {}); }

void KeyInput::pause(int milliseconds) {
  signals_.drainWakeUps();
  if (signals_.breakPending()) return;
  const timespec span{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  sleepOn(false, &span);
}

std::string KeyInput::takeKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

// Reads what the terminal has; when that ends in the middle of a sequence,
// waits the short pause for the rest of it.
void KeyInput::readTerminalKeys() {
  readTerminalBytes(0);
  while (keys_.empty() && decoder_.pending() && !ended_) {
    if (!readTerminalBytes(kSequencePauseMs)) {
      std::vector<std::string> keys;
      decoder_.timeout(keys);
      keys_.insert(keys_.end(), keys.begin(), keys.end());
    }
  }
}

// Sleeps until a key, an interruption request, the end of the keyboard or
// `moment` (CLOCK_REALTIME, read at `now`). A keyboard that may not be read
// (the tool in the background) is not watched: its input belongs to the
// foreground job. Then the wait looks again at least once a second, in case
// the tool came to the front without being continued.
void KeyInput::waitForInput(const timespec* moment, const timespec& now) {
  if (!keys_.empty() || pushedBack_) return;
  // With the keyboard at its end only the clock is left to wait for.
  if (ended_ && !moment) return;
  signals_.drainWakeUps();
  if (signals_.breakPending()) return;
  std::optional<timespec> limit;
  int alarm = -1;
  if (moment) {
    const long long left = nanosecondsOf(*moment) - nanosecondsOf(now);
    if (left <= 0) return;
    alarm = timer_.set(timespecOf(nanosecondsOf(*moment) - std::min(left, kAwakeNs)));
    limit = timespecOf(left + (alarm >= 0 ? kBackstopNs + left / 64 : kMarginNs));
  }
  const bool watchKeyboard = !ended_ && (!terminal_.isTerminal() || terminal_.enterKeyMode());
  if (!watchKeyboard && !ended_) {
    const timespec second{1, 0};
    if (!limit || limit->tv_sec >= 1) limit = second;
  }
  bool rang = false;
  const bool readable = sleepOn(watchKeyboard, limit ? &*limit : nullptr, alarm, &rang);
  if (alarm >= 0) timer_.afterWait();
  if (rang && !readable) waitAwakeUntil(*moment);
  if (!readable || !watchKeyboard) return;
  if (!terminal_.isTerminal()) {
    // A pipe at its end, or a file, is always "readable": keep the byte
    // (or learn of the end) for the next poll.
    pushedBack_ = readPipeByte();
  }
}

// ppoll on the self-pipe and, when asked, the keyboard and the alarm. True
// when the keyboard is readable; a hang-up ends keyboard input for good.
bool KeyInput::sleepOn(bool keyboard, const timespec* limit, int alarm, bool* rang) {
  if (beforeSleep_) beforeSleep_();
  pollfd fds[3] = {{signals_.wakeFd(), POLLIN, 0}, {keyboard ? fd_ : -1, POLLIN, 0},
                   {alarm, POLLIN, 0}};
  const int ready = ppoll(fds, 3, limit, nullptr);
  // Only the alarm: a signal ends the wait at once.
  if (rang) *rang = ready > 0 && (fds[2].revents & POLLIN) != 0 && fds[0].revents == 0;
  if (ready <= 0 || !keyboard) return false;
  const short seen = fds[1].revents;
  // A terminal that hung up still reads as "readable"; a pipe whose writer
  // has gone may still hold keys.
  const bool gone = (seen & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (gone && (terminal_.isTerminal() || (seen & POLLIN) == 0)) {
    endKeyboard();
    return false;
  }
  return (seen & POLLIN) != 0;
}

bool KeyInput::readTerminalBytes(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) != 1) return false;
  if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || (p.revents & POLLIN) == 0) {
    endKeyboard();
    return false;
  }
  unsigned char buffer[64];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n <= 0) {
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) endKeyboard();
    return false;
  }
  std::vector<std::string> keys;
  for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i], keys);
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  return true;
}

// One byte, never waiting; a byte at a time, so that what a later command
// reads from the same pipe is still there.
std::optional<char> KeyInput::readPipeByte() {
  if (ended_) return std::nullopt;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) return std::nullopt;
  if ((p.revents & POLLNVAL) != 0) {
    ended_ = true;
    return std::nullopt;
  }
  char c = 0;
  const ssize_t n = ::read(fd_, &c, 1);
  if (n == 1) return c;
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) ended_ = true;
  return std::nullopt;
}

}  // namespace wochlauf::posix
