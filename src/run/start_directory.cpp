#include "run/start_directory.h"

#include <optional>
#include <string>
#include <string_view>

#include "host/ascii.h"
#include "host/product.h"
#include "launch/quoting.h"
#include "run/run_context.h"

namespace wochlauf {
namespace {

constexpr const char* kScratchFile = product::kProbeListingName;
constexpr std::string_view kHeaderPhrase = "Verzeichnis von ";

// The directory named by the interpreter's listing; nothing when the listing
// does not name one (another wording, no listing at all).
std::optional<std::string> directoryFromListing(RunContext& ctx) {
  HostServices& host = ctx.host;
  FileId file;
  try {
    file = host.openForReading(kScratchFile);
  } catch (const HostFailure&) {
    return std::nullopt;  // the interpreter wrote no listing
  }
  // Closed on every way out: an open file could not be deleted everywhere.
  struct Closer {
    HostServices& host;
    FileId file;
    ~Closer() {
      try {
        host.closeFile(file);
      } catch (const HostFailure&) {
        // What failed before is the failure to report.
      }
    }
  } closer{host, file};
  // The listing is a few lines; its header line comes first.
  constexpr std::size_t kListingBlock = 4096;
  CrLfLineReader listing(host, file, kListingBlock);
  while (!listing.scheduleAtEnd()) {
    const std::string line = listing.readScheduleLine();
    const auto at = line.find(kHeaderPhrase);
    if (at != std::string::npos) return line.substr(at + kHeaderPhrase.size());
  }
  return std::nullopt;
}

// The listing's directory, read from a scratch file that belongs to this run
// alone and never outlives the probe, whatever fails on the way.
std::optional<std::string> listedDirectory(RunContext& ctx) {
  HostServices& host = ctx.host;
  // Something planted under the name (a link, a FIFO) is left alone: the
  // host knows the directory just as well.
  if (!host.claimScratchFile(kScratchFile)) return std::nullopt;
  std::optional<std::string> directory;
  try {
    host.runCommand(std::string("dir >") + kScratchFile);
    directory = directoryFromListing(ctx);
  } catch (const HostFailure&) {
    try {
      host.releaseScratchFile();
    } catch (const HostFailure&) {
      // The first failure is the one to report.
    }
    throw;
  }
  host.releaseScratchFile();
  return directory;
}

}  // namespace

void probeStartDirectory(RunContext& ctx) {
  HostServices& host = ctx.host;
  std::optional<std::string> listed = listedDirectory(ctx);
  const std::string directory = listed ? *listed : host.currentDirectory();

  host.writeLine("Verzeichnis: " + directory);
  ctx.startDrive = driveOf(directory);
  ctx.startDirectory = quotedWhenBlank(directory, ctx.quoteChar);
  ctx.startDirectoryForInterpreter = quotedForInterpreter(directory, host.nameQuoting());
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
  // A start directory that an entry removed cannot be returned to. The
  // interpreter has said why; this says what it means for the run.
  if (ctx.host.runCommand("cd " + ctx.startDirectoryForInterpreter) ==
      CommandOutcome::ChangeFailed) {
    ctx.host.writeError("Rueckkehr in das Startverzeichnis " + ctx.startDirectory +
                        " nicht moeglich; der Lauf endet in " + ctx.host.currentDirectory() +
                        ".");
  }
}

}  // namespace wochlauf
