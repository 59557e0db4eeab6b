/*
 * Plays a host in memory: time is the number `now`, in seconds, moved by commands, waits and time
 * readings instead of a real clock, and files are strings in a map. Keys, breaks and clock
 * settings are queued for moments of that time, in order of time. The waits jump to the next such
 * moment, and the polling calls then hand out what is due, one item at a time. Output goes two
 * ways: into a list of events as the caller wrote them, and into rows wrapped as a console would
 * show them. Waited time is added up, so a wait that would not end throws instead of hanging the
 * test.
 */
#include "support/scripted_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "host/append_position.h"
#include "host/ascii.h"
#include "host/clock_reading.h"
#include "host/console_columns.h"

namespace wochlauf::testing {
namespace {

using namespace std::chrono;

std::string twoDigits(long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%02ld", value);
  return text;
}

}  // namespace

ScriptedHost::ScriptedHost() : listing(germanListing("C:\\WORK")) {
  setClock(2004, 4, 12);  // a Monday
}

// `now` counts seconds from the start of 1970 with no time zone: 12 April 2004 is day 12520, so
// 10:00 gives 12520 * 86400 + 36000 = 1081764000. Events already queued keep their absolute
// moments.
void ScriptedHost::setClock(int year, unsigned month, unsigned day, int hour,
                            int minute, double second) {
  const sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                      std::chrono::day{day}};
  now = static_cast<double>(date.time_since_epoch().count()) * 86400.0 +
        hour * 3600.0 + minute * 60.0 + second;
}

void ScriptedHost::keyAt(double at, const std::string& key) {
  // upper_bound puts a key behind those of the same moment, so keys queued together are typed in
  // the order they were given.
  const auto later = std::upper_bound(
      keys_.begin(), keys_.end(), at,
      [](double value, const Timed& timed) { return value < timed.at; });
  keys_.insert(later, Timed{at, key});
}

// The key stays out of the timed queue until runCommand gets exactly this text; that run uses the
// entry up.
void ScriptedHost::keyDuring(const std::string& command, const std::string& key) {
  keysDuring_.emplace(command, key);
}

void ScriptedHost::breakAt(double at) {
  breaks_.push_back(at);
  std::sort(breaks_.begin(), breaks_.end());
}

void ScriptedHost::clockSetAt(double at, double by) {
  clockSettings_.emplace_back(at, by);
  std::sort(clockSettings_.begin(), clockSettings_.end());
}

void ScriptedHost::breakDuring(const std::string& command) {
  breaksDuring_.insert(command);
}

std::string ScriptedHost::transcript() const {
  std::string text;
  for (const auto& event : console) {
    if (event.kind == Kind::Error) continue;
    text += event.text;
    if (event.kind == Kind::Line) text += '\n';
  }
  return text;
}

long ScriptedHost::readingAt(double at) const {
  const double dayStart = std::floor(at / 86400.0) * 86400.0;
  // Rounded to the nearest second within the day: the last half second of a
  // day reads 24:00:00, as a DOS clock does.
  return std::lround(at - dayStart);
}

// The hours are not reduced modulo 24: a reading of 86400 gives 24:00:00, not 00:00:00.
std::string ScriptedHost::timeTextAt(double at) const {
  const long seconds = readingAt(at);
  return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
         twoDigits(seconds % 60);
}

CommandOutcome ScriptedHost::runCommand(const std::string& text) {
  // Recorded before anything can fail, so a command that throws is in the list too; its keys and
  // breaks stay queued.
  commands.push_back(text);
  if (failingCommands.count(text) != 0)
    throw HostFailure("Befehl " + text + " kann nicht gestartet werden: scripted");
  if (text == "dir >wochlauf.dum" && writeListing) files["wochlauf.dum"] = listing;
  // Keys and breaks get the moment the command starts. They must be queued before
  // secondsPerCommand is added, so that they are already due when the command returns.
  for (auto [it, end] = keysDuring_.equal_range(text); it != end; ++it)
    keyAt(now, it->second);
  keysDuring_.erase(text);
  if (breaksDuring_.erase(text) != 0) breakAt(now);
  now += secondsPerCommand;
  if (const auto printed = printedBy.find(text); printed != printedBy.end()) show(printed->second);
  if (onCommand) onCommand(text);
  const bool machineRefuses =
      machine && machine->look(text).outcome == CommandOutcome::ChangeFailed;
  if (failingChanges.count(text) == 0 && !machineRefuses) return CommandOutcome::Ran;
  writeError("Wechsel nach " + text + " nicht moeglich: scripted");
  return CommandOutcome::ChangeFailed;
}

void ScriptedHost::newRow() {
  rows_.emplace_back();
  column_ = 0;
}

void ScriptedHost::show(std::string_view text) {
  for (char c : text) {
    // Worked out before any wrap. At column 80 only a result of 1 opens a new row; a byte that
    // leaves the column as it is, or takes it to 0, stays with the full row.
    const int next = advanceColumn(column_, std::string_view(&c, 1), utf8Console);
    if (c == '\n') {
      newRow();
      continue;
    }
    // The console wraps before a printable character after column 80.
    if (column_ >= kConsoleColumns && next == 1) newRow();
    // A carriage return is left out, and what follows it is appended rather than written over the
    // row, so the rows keep text that a real screen would have replaced.
    if (c != '\r') rows_.back().push_back(c);
    column_ = next;
  }
}

void ScriptedHost::writeLine(const std::string& text) {
  console.push_back({Kind::Line, text, now});
  show(text);
  newRow();
}

void ScriptedHost::writeText(const std::string& text) {
  console.push_back({Kind::Text, text, now});
  // This break shows only in the rows; the event above keeps the text as the caller passed it, and
  // so does transcript().
  if (needsBreakBefore(column_, textColumns(text, utf8Console))) newRow();
  show(text);
}

void ScriptedHost::writeError(const std::string& text) {
  console.push_back({Kind::Error, text, now});
  // Error output shares the console: an open line is ended first.
  if (column_ > 0) newRow();
  show(text);
  newRow();
}

std::string ScriptedHost::ownText(std::string_view cp437) {
  std::string text;
  // The letters the tool's own texts use.
  static const std::map<char, const char*> kUtf8 = {
      {'\x81', "\xc3\xbc"}, {'\x84', "\xc3\xa4"}, {'\x94', "\xc3\xb6"}, {'\xe1', "\xc3\x9f"}};
  for (char c : cp437) {
    const auto letter = kUtf8.find(c);
    if (utf8Console && letter != kUtf8.end())
      text += letter->second;
    else
      text += c;
  }
  return text;
}

std::string ScriptedHost::pollKey() {
  // Scripted keys that are due come before the endless key, and are still handed out after a
  // hang-up.
  if (keys_.empty() || keys_.front().at > now) {
    if (endlessKey.empty() || hungUp()) return {};
    // Ends a caller that throws keys away until none is left, which would never finish against an
    // endless key.
    if (++endlessKeysTaken > 1'000'000) throw DrainsForever{};
    return endlessKey;
  }
  std::string key = keys_.front().key;
  keys_.erase(keys_.begin());
  return key;
}

bool ScriptedHost::breakRequested() {
  if (breaks_.empty() || breaks_.front() > now) return false;
  breaks_.erase(breaks_.begin());
  return true;
}

bool ScriptedHost::inputEnded() const {
  if (hungUp()) return true;
  // Keys that are not due yet, or that wait for a command, still count as input to come.
  return keyboardEnds && keys_.empty() && keysDuring_.empty() && endlessKey.empty();
}

bool ScriptedHost::keyboardEnded() {
  // Only the prompts ask: there a hang-up becomes an interruption request.
  if (hungUp()) noticeHangUp();
  return inputEnded();
}

// Looks only at events strictly after `now`. One that is due but not taken would otherwise hold
// time still. With now 100, until 110, a key at 103 and a break at 105, the result is 103.
double ScriptedHost::firstEventBefore(double until) const {
  if (!keys_.empty() && keys_.front().at > now) until = std::min(until, keys_.front().at);
  if (!breaks_.empty() && breaks_.front() > now) until = std::min(until, breaks_.front());
  if (hangUpAt && *hangUpAt > now) until = std::min(until, *hangUpAt);
  return until;
}

void ScriptedHost::passTime(double until) {
  // The sum runs on from wait to wait, so many short waits reach longestWait just as one long wait
  // does.
  waited_ += until - now;
  if (waited_ > longestWait) throw WaitsForever{};
  now = until;
}

void ScriptedHost::applyClockSettings() {
  // Each setting moves `now` without counting as waited time, and the next one is compared with
  // the changed clock: a jump forward can make it due at once.
  while (!clockSettings_.empty() && clockSettings_.front().first <= now) {
    now += clockSettings_.front().second;
    clockSettings_.erase(clockSettings_.begin());
  }
}

void ScriptedHost::sleepUntil(double until) {
  ++wakeUps;
  // The sleep ends at the first event, so a caller that needs the full time must call again. Clock
  // settings passed on the way take effect only at its end: sleeping from 100 to 110 with +50 set
  // for 103 ends at 160.
  passTime(firstEventBefore(until));
  applyClockSettings();
}

void ScriptedHost::noticeHangUp() {
  // As a POSIX host does when it finds its terminal gone: once.
  if (std::exchange(hangUpReported_, true)) return;
  breakAt(now);
}

bool ScriptedHost::nothingToWaitFor() const {
  if (!breaks_.empty() && breaks_.front() <= now) return true;
  if (!keys_.empty() && keys_.front().at <= now) return true;
  return !endlessKey.empty() && !hungUp();
}

void ScriptedHost::waitForKeyOrSecond(long secondOfDay) {
  if (nothingToWaitFor()) return;
  // The reading changes at each half second of the clock: the first instant
  // of the reading `readings` changes on.
  const auto firstInstant = [this](long readings) {
    // From 100.2, which reads 100, one change is at 100.5 and three are at 102.5; from 100.7,
    // which already reads 101, the next is at 101.5.
    return std::floor(now + 0.5) + 0.5 + static_cast<double>(readings - 1);
  };
  long readings = readingsUntil(readingAt(now), secondOfDay);
  if (readings == 0) return;
  ++wakeUps;
  // As a real host's poll limit: a second after the moment first planned,
  // in time that passes, whatever is done to the clock.
  double limit = firstInstant(readings) + 1.0;
  for (;;) {
    double until = firstEventBefore(std::min(firstInstant(readings), limit));
    const bool set = !clockSettings_.empty() && clockSettings_.front().first < until;
    // A setting that is overdue is applied at `now`; without the max, time would run backwards to
    // it.
    if (set) until = std::max(now, clockSettings_.front().first);
    passTime(until);
    if (!set) return;
    const double before = now;
    applyClockSettings();
    // The limit moves with the clock, so the time left to wait stays the same: with 2 seconds
    // left, setting the clock back an hour still leaves 2 seconds.
    limit += now - before;
    readings = readingsUntil(readingAt(now), secondOfDay);
    if (readings == 0 || nothingToWaitFor()) return;
  }
}

void ScriptedHost::waitForKey() {
  if (nothingToWaitFor() || inputEnded()) return;
  if (keys_.empty() && breaks_.empty() && !hangUpAt) throw WaitsForever{};
  // The target lies beyond what longestWait allows, so either a queued event ends the sleep or
  // passTime throws.
  sleepUntil(now + longestWait + 1);
}

void ScriptedHost::pause(int milliseconds) {
  ++wakeUps;
  double until = now + milliseconds / 1000.0;
  // Only a break cuts a pause short. A key at 100.2 during a pause of 500 ms from 100 waits until
  // 100.5.
  if (!breaks_.empty() && breaks_.front() > now) until = std::min(until, breaks_.front());
  waited_ += until - now;
  if (waited_ > longestWait) throw WaitsForever{};
  now = until;
}

std::string ScriptedHost::dateText() {
  // The day is cut off, not rounded as the time is: in the last half second of 12 April the date
  // is still 04-12-2004 while the time reads 24:00:00.
  const sys_days date{days{static_cast<long>(std::floor(now / 86400.0))}};
  const year_month_day ymd{date};
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d",
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(ymd.year()));
  return text;
}

std::string ScriptedHost::timeText() {
  const std::string text = timeTextAt(now);
  // Added after the text is made, so the caller gets the time before the step, and a loop that
  // only reads the time still moves forward.
  now += tickPerTimeRead;
  return text;
}

std::string ScriptedHost::commandTail() { return std::string(trimLeadingSpaces(tail)); }

FileStatus ScriptedHost::fileStatus(const std::string& name) {
  if (const auto other = nonFiles.find(name); other != nonFiles.end()) return {other->second, 0};
  const auto file = files.find(name);
  if (file == files.end()) return {FileKind::Missing, 0};
  return {FileKind::Regular, file->second.size()};
}

FileId ScriptedHost::openForReading(const std::string& name) {
  if (files.count(name) == 0 || unopenable.count(name) != 0)
    throw HostFailure("Datei " + name + " kann nicht gelesen werden: scripted");
  open_[nextId_] = OpenFile{name, 0};
  return nextId_++;
}

std::size_t ScriptedHost::readBytes(FileId file, char* buffer, std::size_t capacity) {
  OpenFile& open = open_.at(file);
  if (unreadable.count(open.name) != 0)
    throw HostFailure("Datei " + open.name + " kann nicht gelesen werden: scripted");
  const std::string& bytes = files.at(open.name);
  // The inner min keeps the subtraction from wrapping below zero when the position is past the
  // end. With 64 bytes, position 60 and capacity 16 the count is 4; at the end it is 0.
  const std::size_t count = std::min(capacity, bytes.size() - std::min(bytes.size(), open.position));
  std::copy_n(bytes.data() + open.position, count, buffer);
  open.position += count;
  return count;
}

FileId ScriptedHost::openForAppending(const std::string& name) {
  if (unopenable.count(name) != 0 || nonFiles.count(name) != 0)
    throw HostFailure("Datei " + name + " kann nicht geoeffnet werden: scripted");
  // Creates an empty file when there is none of that name.
  const std::string& bytes = files[name];
  const std::size_t tailLength = std::min<std::size_t>(bytes.size(), kAppendTailLength);
  // Gets only the file's tail and its full size; the position it returns is where writing starts.
  const auto position = appendPosition(
      std::string_view(bytes).substr(bytes.size() - tailLength), bytes.size());
  open_[nextId_] = OpenFile{name, static_cast<std::size_t>(position)};
  return nextId_++;
}

void ScriptedHost::writeBytes(FileId file, std::string_view bytes) {
  OpenFile& open = open_.at(file);
  if (unwritable.count(open.name) != 0)
    throw HostFailure("Datei " + open.name + " kann nicht geschrieben werden: scripted");
  std::string& content = files.at(open.name);
  // Grows the file only as far as needed and never shortens it: 4 bytes written at position 9 of a
  // 10-byte file replace the last byte and make it 13 long.
  if (content.size() < open.position + bytes.size())
    content.resize(open.position + bytes.size());
  std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<long>(open.position));
  open.position += bytes.size();
}

void ScriptedHost::deleteFile(const std::string& name) {
  // Attempts are recorded even when the deletion is refused; a missing file is no error.
  deleted.push_back(name);
  if (undeletable.count(name) != 0)
    throw HostFailure("Datei " + name + " kann nicht geloescht werden: scripted");
  files.erase(name);
}

bool ScriptedHost::claimScratchFile(const std::string& name) {
  if (!claimed_.empty())
    throw HostFailure("Interner Fehler: " + claimed_ + " ist schon in Gebrauch.");
  if (scratchBusy || nonFiles.count(name) != 0) return false;
  files[name].clear();  // a stale one is replaced by an empty file of this run
  claimed_ = name;
  return true;
}

void ScriptedHost::releaseScratchFile() {
  if (claimed_.empty()) return;
  // The claim is given up before the deletion, so a deletion that throws does not block the next
  // claim.
  const std::string name = std::exchange(claimed_, std::string());
  deleteFile(name);
}

void ScriptedHost::closeFile(FileId file) { open_.erase(file); }

FileTrust ScriptedHost::trustworthy(const std::string& name) {
  trustAsked.push_back(name);
  const auto found = distrusted.find(name);
  return found == distrusted.end() ? FileTrust{} : found->second;
}

void ScriptedHost::closeAllFiles() {
  open_.clear();
}

std::string germanListing(const std::string& directory) {
  return " Datentr\x84ger in Laufwerk " + directory.substr(0, 1) +
         " hat keine Bezeichnung.\r\n"
         " Seriennummer des Datentr\x84gers: 1A2B-3C4D\r\n"
         "\r\n"
         " Verzeichnis von " + directory + "\r\n"
         "\r\n"
         "12.04.2004  08:00    <DIR>          .\r\n"
         "12.04.2004  08:00    <DIR>          ..\r\n"
         "12.04.2004  08:00                64 WOCHLAUF.PRG\r\n"
         "               1 Datei(en),             64 Bytes\r\n";
}

}  // namespace wochlauf::testing
