#include "run/run_context.h"

namespace wochlauf {
namespace {

// Code page 437: byte 129 is the "ü".
constexpr const char* kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\x81" "cken";

// The pause before the key prompt discards keys typed ahead.
constexpr int kKeyPromptPauseMs = 250;
// A flush reads the clock after this many keys to see whether its time is up.
constexpr long kKeysBetweenClockReadings = 64;

}  // namespace

void abortRun(RunContext& ctx) {
  ctx.host.closeAllFiles();
  throw RunEnded{0};
}

void honourBreak(RunContext& ctx) {
  HostServices& host = ctx.host;
  if (!host.breakRequested()) return;
  host.writeText("*Unterbrochen*");
  host.closeAllFiles();
  keyPrompt(ctx);
  throw RunEnded{0};
}

void flushKeyboard(RunContext& ctx) {
  // Only what is waiting now: a key source that never runs dry (a pipe fed
  // by `yes`) must not hold the run here. So the flush ends after a bounded
  // number of keys, and after the clock has moved on by a second or more.
  HostServices& host = ctx.host;
  std::string reading;
  int clockChanges = 0;
  for (long taken = 0; taken < kMostKeysFlushed; ++taken) {
    if (host.pollKey().empty()) return;
    if ((taken + 1) % kKeysBetweenClockReadings != 0) continue;
    std::string now = host.timeText();
    if (!reading.empty() && now != reading && ++clockChanges == 2) return;
    reading = std::move(now);
  }
}

void keyPrompt(RunContext& ctx) {
  HostServices& host = ctx.host;
  if (!host.interactiveConsole()) return;
  host.writeLine("");
  host.writeText(host.ownText(kKeyPrompt));
  host.pause(kKeyPromptPauseMs);
  flushKeyboard(ctx);
  // A second interruption request also ends the wait; so does a keyboard
  // that can deliver nothing more.
  while (host.pollKey().empty() && !host.breakRequested() &&
         !host.keyboardEnded())
    host.waitForKey();
  host.writeLine("");
}

}  // namespace wochlauf
