#include "run/run_context.h"

namespace wochlauf {
namespace {

// Code page 437: byte 129 is the "ü".
constexpr const char* kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\x81" "cken";

// How many short waits make up the pause before the key prompt discards
// keys typed ahead.
constexpr int kPausePasses = 10;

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
  while (!ctx.host.pollKey().empty()) {
  }
}

void keyPrompt(RunContext& ctx) {
  HostServices& host = ctx.host;
  if (!host.interactiveConsole()) return;
  host.writeLine("");
  host.writeText(host.ownText(kKeyPrompt));
  for (int pass = 0; pass < kPausePasses; ++pass) {
    flushKeyboard(ctx);
    host.waitBriefly();
  }
  flushKeyboard(ctx);
  // A second interruption request also ends the wait; so does a keyboard
  // that can deliver nothing more.
  while (host.pollKey().empty() && !host.breakRequested() &&
         !host.keyboardEnded())
    host.waitBriefly();
  host.writeLine("");
}

}  // namespace wochlauf
