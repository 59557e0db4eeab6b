#include "launch/confirmation.h"

#include "host/ascii.h"
#include "run/run_context.h"

namespace wochlauf {
namespace {

// Code page 437: byte 129 is the "ü".
constexpr const char* kPrompt =
    "Obiges Programm starten (p), \x81" "bergehen (u), WOCHLAUF abbrechen (a)";

}  // namespace

void readCommandLineSwitch(RunContext& ctx) {
  ctx.confirmationMode = false;
  const std::string switchText = lowerAscii(ctx.host.commandTail());
  if (switchText.empty()) return;
  if (switchText == "/p") {
    ctx.confirmationMode = true;
    return;
  }
  ctx.host.writeLine("Die Uebergabe " + switchText + " ist nicht bekannt.");
}

std::string askConfirmation(RunContext& ctx) {
  if (!ctx.confirmationMode) return {};
  HostServices& host = ctx.host;
  host.writeLine(host.ownText(kPrompt));
  // Nothing typed before the prompt was shown may answer it.
  flushKeyboard(ctx);
  for (;;) {
    honourBreak(ctx);
    const std::string answer = lowerAscii(host.pollKey());
    if (answer == "a") abortRun(ctx);
    if (answer == "p" || answer == "u") return answer;
    if (!answer.empty()) continue;
    // With the keyboard input at its end no answer can come any more: end
    // the run as "a" would rather than wait forever. A host that saw its
    // terminal hang up has asked for an interruption, which comes first.
    if (host.keyboardEnded()) {
      honourBreak(ctx);
      abortRun(ctx);
    }
    host.waitForKey();
  }
}

}  // namespace wochlauf
