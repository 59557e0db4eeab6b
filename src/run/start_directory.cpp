#include "run/start_directory.h"

#include <string_view>

#include "run/run_context.h"

namespace wochlauf {
namespace {

constexpr const char* kScratchFile = "wochlauf.dum";
constexpr std::string_view kHeaderPhrase = "Verzeichnis von ";

// The directory named by the interpreter's listing, or "" with found = false
// when the listing does not name one (another wording, no listing at all).
std::string directoryFromListing(RunContext& ctx, bool& found) {
  HostServices& host = ctx.host;
  found = false;
  FileId file;
  try {
    file = host.openForReading(kScratchFile);
  } catch (const HostFailure&) {
    return {};  // the interpreter wrote no listing
  }
  ScheduleFile listing(host, file);
  std::string directory;
  while (!listing.scheduleAtEnd()) {
    const std::string line = listing.readScheduleLine();
    const auto at = line.find(kHeaderPhrase);
    if (at == std::string::npos) continue;
    directory = line.substr(at + kHeaderPhrase.size());
    found = true;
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
  bool found = false;
  std::string directory = directoryFromListing(ctx, found);
  if (!found) directory = host.currentDirectory();

  host.writeLine("Verzeichnis: " + directory);
  ctx.startDrive = directory.substr(0, 2);
  ctx.startDirectory = directory.find(' ') == std::string::npos
                           ? directory
                           : ctx.quoteChar + directory + ctx.quoteChar;
}

void restoreStartDirectory(RunContext& ctx) {
  // As for a program drive: an empty command line would open an interactive
  // interpreter at the end of an unattended run.
  if (!ctx.startDrive.empty()) {
    honourBreak(ctx);
    ctx.host.runCommand(ctx.startDrive);
  }
  honourBreak(ctx);
  ctx.host.runCommand("cd " + ctx.startDirectory);
}

}  // namespace wochlauf
