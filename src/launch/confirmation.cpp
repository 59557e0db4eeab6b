#include "launch/confirmation.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "host/ascii.h"
#include "run/run_context.h"

namespace wochlauf {
namespace {

// Code page 437: byte 129 is the "ü".
constexpr const char* kPrompt =
    "Obiges Programm starten (p), \x81" "bergehen (u), WOCHLAUF abbrechen (a)";

// The tail's first word (the blank ends it) is the switch: what stands after
// it, its blanks before it gone; nothing when the first word is another.
// "-p" is how a POSIX user spells a switch.
std::optional<std::string_view> afterSwitch(std::string_view lowered) {
  const std::string_view word = lowered.substr(0, lowered.find(' '));
  if (word != "/p" && word != "-p") return std::nullopt;
  std::string_view rest = lowered.substr(word.size());
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  return rest;
}

}  // namespace

CommandLineRequest commandLineRequest(std::string_view tail) {
  std::string text = lowerAscii(std::string(tail));
  // A shortcut easily carries a blank after its arguments; what the user
  // asked for is the same.
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.empty()) return CommandLineRequest::Run;
  // A request to be asked is never read as no request, whatever follows it:
  // running everything unasked is the unsafe mistake.
  if (afterSwitch(text)) return CommandLineRequest::Confirm;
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
  // text is one the run does not know. After the switch, only what follows
  // it is unknown; blanks alone after it are nothing.
  std::string unknown = lowerAscii(tail);
  if (ctx.confirmationMode) unknown = std::string(*afterSwitch(unknown));
  if (request != CommandLineRequest::Run && !unknown.empty())
    ctx.host.writeLine("Die Uebergabe " + unknown + " ist nicht bekannt.");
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
