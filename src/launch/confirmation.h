// Confirmation mode ("/p"): ask p/u/a before each selected entry.
#pragma once

#include <string>
#include <string_view>

namespace wochlauf {

struct RunContext;

// What the command tail asks for. Help and version are answered before
// anything of a run happens; the rest only decide the confirmation mode.
enum class CommandLineRequest {
  Run,      // no tail: run without asking
  Confirm,  // "/p" or "-p" as the first word: ask before each entry; the
            // words after it are reported as unknown
  Help,     // "/?", "-?", "/h", "-h", "--help": usage text, nothing else
  Version,  // "--version", "-v": version lines, nothing else
  Unknown,  // anything else: reported, then the run goes on without asking
};

// The one rule for the tail as HostServices::commandTail gives it (leading
// blanks gone, letters as typed, trailing blanks kept): letter case does not
// count, here and in every text that shows the tail.
CommandLineRequest commandLineRequest(std::string_view tail);

// Sets ctx.confirmationMode from the tail and reports a tail it does not know.
void readCommandLineSwitch(RunContext& ctx);

// "" outside confirmation mode, else "p" or "u"; "a" ends the run.
std::string askConfirmation(RunContext& ctx);

}  // namespace wochlauf
