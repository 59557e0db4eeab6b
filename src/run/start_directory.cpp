#include "run/start_directory.h"

#include <optional>
#include <string>
#include <string_view>

#include "host/ascii.h"
#include "run/run_context.h"

namespace wochlauf {
namespace {

constexpr const char* kScratchFile = "wochlauf.dum";
constexpr std::string_view kHeaderPhrase = "Verzeichnis von ";

// The directory named by the interpreter's listing; none when the listing
// does not name one (another wording, no listing at all).
std::optional<std::string> directoryFromListing(RunContext& ctx) {
  HostServices& host = ctx.host;
  FileId file;
  try {
    file = host.openForReading(kScratchFile);
  } catch (const HostFailure&) {
    return {};  // the interpreter wrote no listing
  }
  ScheduleFile listing(host, file);
  std::optional<std::string> directory;
  while (!listing.scheduleAtEnd()) {
    const std::string line = listing.readScheduleLine();
    const auto at = line.find(kHeaderPhrase);
    if (at == std::string::npos) continue;
    directory = line.substr(at + kHeaderPhrase.size());
    break;
  }
  host.closeFile(file);
  host.deleteFile(kScratchFile);
  return directory;
}

}  // namespace

void probeStartDirectory(RunContext& ctx) {
  HostServices& host = ctx.host;
  host.runCommand(std::string("dir >") + kScratchFile);
  std::optional<std::string> listed = directoryFromListing(ctx);
  const std::string directory = listed ? *listed : host.currentDirectory();

  host.writeLine("Verzeichnis: " + directory);
  ctx.startDrive = directory.substr(0, 2);
  ctx.startDirectory = directory.find(' ') == std::string::npos
                           ? directory
                           : ctx.quoteChar + directory + ctx.quoteChar;
}

void restoreStartDirectory(RunContext& ctx) {
  // As for a program drive: only a drive designation changes the drive. A
  // start directory outside every drive has none, and any other text would
  // run as a command (an empty one as an interactive interpreter).
  if (isDriveDesignation(ctx.startDrive)) {
    honourBreak(ctx);
    ctx.host.runCommand(ctx.startDrive);
  }
  honourBreak(ctx);
  ctx.host.runCommand("cd " + ctx.startDirectory);
}

}  // namespace wochlauf
