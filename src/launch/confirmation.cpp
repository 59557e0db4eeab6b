#include "launch/confirmation.h"

#include "host/ascii.h"
#include "run/run_context.h"

namespace wochlauf {
namespace {

// Code page 437: byte 129 is the "ü".
constexpr const char* kPrompt =
    "Obiges Programm starten (p), \x81" "bergehen (u), WOCHLAUF abbrechen (a)";

}  // namespace

CommandLineRequest commandLineRequest(std::string_view tail) {
  std::string text = lowerAscii(std::string(tail));
  // A shortcut easily carries a blank after its arguments; what the user
  // asked for is the same.
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.empty()) return CommandLineRequest::Run;
  // "-p" is how a POSIX user spells a switch. A request to be asked is never
  // read as no request: running everything unasked is the unsafe mistake.
  if (text == "/p" || text == "-p") return CommandLineRequest::Confirm;
  if (text == "/?" || text == "-?" || text == "/h" || text == "-h" || text == "--help")
    return CommandLineRequest::Help;
  if (text == "--version" || text == "-v") return CommandLineRequest::Version;
  return CommandLineRequest::Unknown;
}

void readCommandLineSwitch(RunContext& ctx) {
  const std::string tail = ctx.host.commandTail();
  const CommandLineRequest request = commandLineRequest(tail);
  ctx.confirmationMode = request == CommandLineRequest::Confirm;
  // The driver answers help and version before the run begins; any other
  // text is one the run does not know.
  if (request != CommandLineRequest::Run && !ctx.confirmationMode)
    ctx.host.writeLine("Die Uebergabe " + lowerAscii(tail) + " ist nicht bekannt.");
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
