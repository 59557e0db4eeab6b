// Arbitrary argument vectors (NUL-separated) for the checker's command, over a
// fixed small set of files: the exit status is 0, 1 or 2, an error message
// comes exactly with status 2, JSON asked for is one whole document (also
// when a file fails or an option is wrong), and the checker touches nothing: no
// command, no wait, no console, no file written, deleted or claimed, every
// file it opened closed again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/pruefen.h"
#include "launch/confirmation.h"
#include "support/scripted_host.h"

namespace {

using wochlauf::FileId;
using wochlauf::testing::ScriptedHost;

void check(bool holds, const char* what, const std::vector<std::string>& args) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\narguments:", what);
  for (const std::string& arg : args) std::fprintf(stderr, " [%s]", arg.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

// Every operation that would change the world or wait for it ends the run
// at once, so the report names the first one.
class ReadOnlyHost : public ScriptedHost {
 public:
  wochlauf::CommandOutcome runCommand(const std::string&) override { refuse("runs a command"); }
  void writeLine(const std::string&) override { refuse("writes to the console"); }
  void writeText(const std::string&) override { refuse("writes to the console"); }
  void writeError(const std::string&) override { refuse("writes to the console"); }
  void waitForKeyOrSecond(long) override { refuse("waits"); }
  void waitForKey() override { refuse("waits"); }
  void pause(int) override { refuse("waits"); }
  FileId openForAppending(const std::string&) override { refuse("opens a file to write"); }
  void writeBytes(FileId, std::string_view) override { refuse("writes a file"); }
  void deleteFile(const std::string&) override { refuse("deletes a file"); }
  bool claimScratchFile(const std::string&) override { refuse("claims a scratch file"); }
  void releaseScratchFile() override { refuse("releases a scratch file"); }

 private:
  [[noreturn]] static void refuse(const char* what) {
    std::fprintf(stderr, "invariant broken: the checker %s\n", what);
    std::abort();
  }
};

// Findings of each level, a preview with a directory-mode start, and a log
// with a finished run, an early end and a damaged line; beside them a plan
// without a log, an empty plan, files that fail to open or to read, and a
// directory where a file is expected.
void addFiles(ReadOnlyHost& host) {
  host.setClock(2004, 4, 14);  // a Wednesday
  host.directory = "C:\\BATCH";
  host.files["WOCHLAUF.PRG"] =
      "; Wochenplan\r\nMoDiMiDoFr 5 c:\\batch\\backup.bat\r\nMo-Fr 1 b\r\n"
      "Mo,Fr 30 +\"C:\\Programme\\Viren Scan\\scan.exe\" /alle\r\nSo 3601 defrag c: -f\r\n"
      "Sa 0 test.bat\r\nDi abc notepad\r\n\tMi 2 tab\r\n";
  host.files["WOCHLAUF.LOG"] =
      "04-12-2004 08:15:02 START 1.05\r\n04-12-2004 08:15:02 C:\r\n"
      "04-12-2004 08:15:02 C:\\BATCH\r\n04-12-2004 08:15:02 Mo 2004-04-12\r\n"
      "04-12-2004 08:15:02   1 $c:\\batch\\backup.bat$\r\n04-12-2004 08:15:09 ENDE\r\n\r\n"
      "Muell\r\n04-13-2004 08:15:02 START 1.05\r\n04-13-2004 08:15:02 C:\r\n"
      "04-13-2004 08:15:02 C:\\BATCH\r\n04-13-2004 08:15:02 Di 2004-04-13\r\n";
  host.files["plan/WOCHLAUF.PRG"] = "So 1 a\r\n";
  host.files["LEER.PRG"] = "";
  host.files["GESPERRT.PRG"] = "Mo 1 a\r\n";
  host.unopenable.insert("GESPERRT.PRG");
  host.files["KAPUTT.LOG"] = "04-12-2004 08:15:02 START 1.05\r\n";
  host.unreadable.insert("KAPUTT.LOG");
  host.nonFiles["ORDNER"] = wochlauf::FileKind::Directory;
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// "--json" stands as an option of its own, and nothing answers in its stead
// (help, version) or could turn it into a file name or another value.
bool jsonAsked(const std::vector<std::string>& args) {
  bool asked = false;
  for (const std::string& arg : args) {
    // A help or version form anywhere (wochlauf's own: "/?", "-h", "-V", ...)
    // is answered as text, whatever else was asked.
    const wochlauf::CommandLineRequest request = wochlauf::commandLineRequest(arg);
    if (request == wochlauf::CommandLineRequest::Help ||
        request == wochlauf::CommandLineRequest::Version)
      return false;
    if (arg == "--" || startsWith(arg, "--help") || startsWith(arg, "--version") ||
        startsWith(arg, "--json="))
      return false;
    asked = asked || arg == "--json";
  }
  return asked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size > 0) {
    args.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
      const char c = static_cast<char>(data[i]);
      if (c == '\0')
        args.emplace_back();
      else
        args.back() += c;
    }
  }
  ReadOnlyHost host;
  addFiles(host);
  const std::map<std::string, std::string> before = host.files;
  std::ostringstream out;
  std::ostringstream err;
  const int status = wochlauf::check::pruefen(args, host, out, err);

  check(status == 0 || status == 1 || status == 2, "the exit status is 0, 1 or 2", args);
  check(err.str().empty() == (status != 2), "an error message comes exactly with status 2", args);
  check(host.files == before, "no file changes", args);
  check(host.openFileCount() == 0, "every file opened is closed again", args);
  check(host.commands.empty() && host.console.empty(), "nothing is started or shown", args);
  const std::string text = out.str();
  if (jsonAsked(args)) {
    // A file that fails, part way or at once, or a wrong option still gives
    // one document, saying why.
    check(nlohmann::json::accept(text), "JSON asked for is one whole document", args);
  } else if (status != 2 && startsWith(text, "{")) {
    check(nlohmann::json::accept(text), "a JSON answer is one whole document", args);
  }
  return 0;
}
