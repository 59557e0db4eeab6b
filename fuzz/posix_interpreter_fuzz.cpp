// The POSIX interpreter layer's text work over arbitrary input: path
// normalisation, the drive map read from the environment, the translation
// between POSIX paths and drive-letter paths in both directions, the word
// splitter, the dir redirection, and the listing header the start directory
// is read back from.
//
// Input: a first byte of choices, then lines. The last line is a drive-letter
// path, the one before it a POSIX path, every earlier one the tail of a
// WOCHLAUF_DRIVE_ variable ("D=/srv/data").
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix/interpreter.h"
#include "schedule/crlf_line_reader.h"

namespace {

namespace px = wochlauf::posix;

void check(bool holds, const char* what, std::string_view input) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\ninput: \"%.*s\"\n", what,
               static_cast<int>(input.size()), input.data());
  std::abort();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// `path` lies in the tree below `root` (both normalised).
bool lies(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path.front() == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

bool isNormalised(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  if (path == "/") return true;
  if (path.back() == '/' || path.find("//") != std::string::npos) return false;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t next = std::min(path.find('/', i + 1), path.size());
    const std::string_view part(path.data() + i + 1, next - i - 1);
    if (part == "." || part == "..") return false;
    i = next;
  }
  return true;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

void checkNormalisation(const std::string& raw) {
  const std::string path = px::normalisePosixPath(raw);
  check(isNormalised(path), "a normalised path is absolute, without empty, . or .. parts", raw);
  check(px::normalisePosixPath(path) == path, "normalising twice changes nothing", raw);
  check(px::normalisePosixPath(raw + "/..") == parentOf(path), "/.. goes to the parent", raw);
  check(px::normalisePosixPath(raw + "/./x/") == (path == "/" ? "" : path) + "/x",
        "a plain part is appended as it is", raw);
}

// The drives as the environment sets them: C: is the root unless remapped;
// a variable counts with a letter, '=' and an absolute directory; the last
// one of a letter wins.
std::vector<std::string> referenceRoots(const std::vector<std::string>& variables) {
  std::vector<std::string> roots(26);
  roots['C' - 'A'] = "/";
  for (const std::string& variable : variables) {
    if (variable.size() < 3 || !isLetter(variable[0]) || variable[1] != '=' || variable[2] != '/')
      continue;
    roots[static_cast<std::size_t>(upper(variable[0]) - 'A')] =
        px::normalisePosixPath(variable.substr(2));
  }
  return roots;
}

void checkDriveMap(const px::DriveMap& drives, const std::vector<std::string>& roots,
                   std::string_view input) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string& expected = roots[static_cast<std::size_t>(letter - 'A')];
    const auto root = drives.root(letter);
    const auto lower = drives.root(static_cast<char>(letter - 'A' + 'a'));
    check(root == lower, "a drive letter is the same in either case", input);
    check(expected.empty() ? !root : root && *root == expected,
          "the environment maps exactly the drives it names", input);
  }
}

// POSIX path -> drive-letter form -> POSIX path.
void checkTranslation(const px::DriveMap& drives, const std::vector<std::string>& roots,
                      const std::string& path, std::string_view input) {
  std::size_t longest = 0;
  bool held = false;
  for (const std::string& root : roots) {
    if (root.empty() || !lies(path, root)) continue;
    held = true;
    longest = std::max(longest, root == "/" ? std::size_t{0} : root.size());
  }
  const auto letter = drives.driveShowing(path);
  const auto shown = drives.toDriveForm(path);
  check(letter.has_value() == held && shown.has_value() == held,
        "a path has a drive form exactly when a drive holds it", input);
  if (!held) return;
  const std::string& root = roots[static_cast<std::size_t>(*letter - 'A')];
  check(!root.empty() && lies(path, root), "the showing drive holds the path", input);
  check((root == "/" ? 0 : root.size()) == longest, "the drive with the longest root shows it",
        input);
  check(shown->size() >= 3 && (*shown)[0] == *letter && shown->compare(1, 2, ":\\") == 0,
        "the drive form starts with its letter, a colon and a backslash", input);
  check(shown->find('/') == std::string::npos, "the drive form has no slash", input);
  // A backslash in a POSIX name has no drive form of its own: it reads back
  // as a separator, so only paths without one go round.
  if (path.find('\\') != std::string::npos) return;
  std::string back = shown->substr(3);
  for (char& c : back) c = c == '\\' ? '/' : c;
  check(px::normalisePosixPath(root + "/" + back) == path, "the drive form leads back to the path",
        input);
}

// Drive-letter path -> POSIX path, through an interpreter started in `start`.
void checkResolve(const px::DriveMap& drives, const std::string& start, const std::string& dosPath,
                  const std::string& posixPath, std::string_view input) {
  const px::Interpreter interpreter(drives, start, px::InterpreterIo{});
  const auto resolved = interpreter.resolve(dosPath);

  std::string text;
  for (char c : trimmed(dosPath)) {
    if (c != '"') text += c;
  }
  const bool named = text.size() >= 2 && isLetter(text[0]) && text[1] == ':';
  if (!named && !text.empty() && text.front() == '/') {
    // A POSIX path stands for itself, on the current drive.
    check(resolved.has_value() && resolved->drive == interpreter.currentDrive() &&
              resolved->path == px::normalisePosixPath(text),
          "a path with a leading slash is the POSIX path itself", input);
    return;
  }
  const char letter = named ? upper(text[0]) : interpreter.currentDrive();
  const auto root = drives.root(letter);
  check(resolved.has_value() == root.has_value(), "a path resolves exactly on a known drive",
        input);
  if (!resolved) return;
  check(resolved->drive == letter, "the path resolves on the drive it names, or the current one",
        input);
  check(isNormalised(resolved->path), "a resolved path is normalised", input);
  const std::string rest = named ? text.substr(2) : text;
  const bool fromRoot = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
  const std::string base = fromRoot ? *root : *interpreter.directoryOf(letter);
  if (lies(base, *root)) {
    check(lies(resolved->path, *root), ".. never climbs above the drive's root", input);
  }

  // Quotes and outer blanks do not matter; neither does the letter's case.
  std::string quoted = "\t \"" + std::string(trimmed(dosPath)) + "\" ";
  check(interpreter.resolve(quoted).has_value() &&
            interpreter.resolve(quoted)->path == resolved->path,
        "quotes and outer blanks change nothing", input);
  if (named) {
    std::string other = text;
    other[0] = static_cast<char>(other[0] ^ 0x20);
    const auto again = interpreter.resolve('"' + other + '"');
    check(again && again->path == resolved->path, "a drive letter in either case", input);
  }
  // A relative path is the same as the path from the drive's own directory.
  const std::string own = *interpreter.directoryOf(letter);
  if (!fromRoot && lies(own, *root)) {
    const std::string below = *root == "/" ? own : own.substr(root->size());
    // Quoted, so blanks at the ends of `rest` stay.
    const auto absolute =
        interpreter.resolve('"' + std::string(1, letter) + ":" + below + "/" + rest + '"');
    check(absolute && absolute->path == resolved->path,
          "a relative path starts in the drive's current directory", input);
  }

  // Every path a drive holds is reached by its drive form, quoted or not.
  const std::string path = px::normalisePosixPath(posixPath);
  const auto shown = drives.toDriveForm(path);
  if (!shown || path.find_first_of("\\\"") != std::string::npos) return;
  // Unquoted, blanks at the end are trimmed, as a DOS interpreter does.
  const bool trims = isBlank(path.back());
  for (const std::string& form : {'"' + *shown + '"', *shown}) {
    if (trims && form.front() != '"') continue;
    const auto reached = interpreter.resolve(form);
    check(reached && reached->path == path && reached->drive == *drives.driveShowing(path),
          "the drive form resolves to the path", input);
  }
}

void checkWords(std::string_view text) {
  const std::vector<std::string> words = px::splitWords(text);
  std::string kept;  // the text without quotes and without blanks outside them
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c != ' ' || quoted) {
      kept += c;
    }
  }
  std::string joined;
  std::string requoted;
  for (const std::string& word : words) {
    check(word.find('"') == std::string::npos, "a word holds no quotes", text);
    joined += word;
    requoted += " \"" + word + "\"";
  }
  check(joined == kept, "the words are the text without quotes and separating blanks", text);
  check(px::splitWords(requoted) == words, "quoted words split back into themselves", text);
}

void checkRedirection(std::string_view arguments) {
  const px::DirArguments parsed = px::parseDirArguments(arguments);
  const std::size_t gt = arguments.find('>');
  if (gt == std::string_view::npos) {
    check(parsed.words == arguments && parsed.outputName.empty() && !parsed.append,
          "without '>' everything is the listing's words", arguments);
    return;
  }
  check(parsed.words == arguments.substr(0, gt), "the words end at the first '>'", arguments);
  const bool twice = gt + 1 < arguments.size() && arguments[gt + 1] == '>';
  check(parsed.append == twice, "'>>' appends, '>' replaces", arguments);
  check(parsed.outputName.find('"') == std::string::npos, "the file name holds no quotes",
        arguments);

  // A file name handed over quoted or with blanks around it comes back alone.
  std::string name;
  for (char c : arguments.substr(gt + 1)) {
    if (c != '"' && c != '>') name += c;
  }
  name = std::string(trimmed(name));
  const std::string words(arguments.substr(0, gt));
  for (const char* redirection : {">", ">>", " > ", " >>\t"}) {
    const std::string_view shape(redirection);
    const bool appends = shape.find(">>") != std::string_view::npos;
    const std::string before = words + std::string(shape.substr(0, shape.find('>')));
    for (const std::string& target : {name, '"' + name + '"', "\t" + name + " "}) {
      const std::string line = words + redirection + target;  // the words point into it
      const px::DirArguments again = px::parseDirArguments(line);
      check(again.words == before && again.append == appends && again.outputName == name,
            "the redirection gives back the file it names", arguments);
    }
  }
}

// The listing's header line is what the start directory is read back from:
// by the schedule's line rules the first line that holds the phrase must
// give the directory as shown, whatever the entries are called.
void checkListingHeader(const std::string& shown, const std::string& entryName,
                        std::string_view input) {
  if (shown.find_first_of(std::string("\r\n\0\x1a", 4)) != std::string::npos) return;
  px::Listing listing;
  listing.shownDirectory = shown;
  listing.entries.push_back({entryName, false, 12345, "01.02.2026  03:04"});
  listing.entries.push_back({" Verzeichnis von X:\\NICHT", true, 0, "01.02.2026  03:04"});
  const std::string text = px::formatListing(listing);
  check(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0,
        "a listing ends its last line", input);
  std::optional<std::string> found;
  for (const std::string& line : wochlauf::splitScheduleLines(text)) {
    const std::size_t at = line.find("Verzeichnis von ");
    if (at == std::string::npos) continue;
    found = line.substr(at + 16);
    break;
  }
  check(found && *found == shown, "the listing's header gives back the directory", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const unsigned char choices = data[0];
  std::vector<std::string> lines;
  for (std::size_t i = 1; i <= size;) {
    const std::size_t end = std::min(input.find('\n', i), size);
    lines.emplace_back(input.substr(i, end - i));
    i = end + 1;
  }
  while (lines.size() < 2) lines.insert(lines.begin(), std::string());
  const std::string dosPath = lines.back();
  const std::string posixPath = lines[lines.size() - 2];
  const std::vector<std::string> variables(lines.begin(), lines.end() - 2);

  // The environment as the tool gets it: C strings, ended by a null pointer.
  std::vector<std::string> cut;  // a C string ends at its first NUL
  std::vector<std::string> environment;
  for (const std::string& variable : variables) {
    cut.push_back(variable.substr(0, variable.find('\0')));
    environment.push_back("WOCHLAUF_DRIVE_" + cut.back());
  }
  environment.push_back("WOCHLAUF_DRIVE=/x");   // no letter
  environment.push_back("WOCHLAUF_DRIVE_D/x");  // no '='
  environment.push_back("HOME=/home/ann");
  std::vector<char*> pointers;
  for (std::string& entry : environment) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  const px::DriveMap drives = px::DriveMap::fromEnvironment(pointers.data());
  const std::vector<std::string> roots = referenceRoots(cut);

  for (const std::string& line : lines) checkNormalisation(line);
  checkDriveMap(drives, roots, input);
  checkTranslation(drives, roots, px::normalisePosixPath(posixPath), input);
  for (const std::string& root : roots) {
    if (!root.empty()) checkTranslation(drives, roots, root, input);
  }

  // The interpreter keeps its start in the environment (PWD), which holds
  // every value ever set; a few starts keep that from growing without end.
  static const char* const kStarts[] = {"/", "/srv/data/in", "/home/ann/a b", "/tmp"};
  checkResolve(drives, kStarts[choices % 4], dosPath, posixPath, input);

  checkWords(dosPath);
  checkRedirection(dosPath);
  checkListingHeader(dosPath, posixPath, input);
  return 0;
}
