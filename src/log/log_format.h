// The lines of the run log WOCHLAUF.LOG, for the run that writes them and for
// every reader. A run appends one block:
//
//   stamp " START " version
//   stamp " " drive                 } the header: kHeaderLines lines after START
//   stamp " " directory             }
//   stamp " " day " " yyyy-mm-dd    }
//   stamp " " count " $" command "$" answer   each selected entry ("a" ends first),
//   stamp " " plan line                        x kPlanLines for a directory-mode start,
//   stamp "   0"                               when nothing was selected,
//   stamp " ENDE"
//   (empty line)
//
// Each line ends with kLineEnd. A run that ends early stops anywhere in it.
// The texts below are what follows the stamp; the writers make them, the
// readers hold a line against them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wochlauf::log_format {

inline constexpr std::string_view kLineEnd = "\r\n";

// The host's date and time, one blank between: "mm-dd-yyyy hh:mm:ss".
std::string stamp(std::string_view date, std::string_view time);
inline constexpr std::size_t kStampSize = 19;
// The line begins with a stamp of that shape (digits where the digits go).
bool beginsWithStamp(std::string_view line);

// " START 1.05".
std::string startText(std::string_view version);
bool isStartText(std::string_view text);

// Drive, directory and each plan line: the field after one blank.
std::string fieldText(std::string_view field);

// " Mo 2004-04-12", from the date texts as the run took them.
std::string dayText(std::string_view code, std::string_view year, std::string_view month,
                    std::string_view day);
// The two letters where the day code stands, when the text has the day line's
// shape; whether they name a day is the reader's question.
std::optional<std::string_view> dayCodeIn(std::string_view text);
inline constexpr int kHeaderLines = 3;  // drive, directory, day
inline constexpr std::size_t kPlanLines = 5;   // drive, directory, name, program, parameters

// "  1", " 42", "999", "%1000".
std::string formatCount(long count);
// "   7 $x$y$p": the entry's number, its command as written (with any "$"
// in it) and the answer in confirmation mode ("" otherwise).
std::string entryText(long count, std::string_view command, std::string_view answer);
// The number of an entry line's text; nullopt for any other text.
std::optional<long> entryNumberIn(std::string_view text);

// "   0": the run selected nothing.
std::string noneSelectedText();
bool isNoneSelectedText(std::string_view text);
// " ENDE": the run reached its end. The empty line follows it.
std::string endText();
bool isEndText(std::string_view text);
inline constexpr std::string_view kBlockEnd = "";

// Which of the texts above a text after the stamp is, in one look: the
// reader asks it of every line. The day and header fields are kOther.
struct TextKind {
  enum Kind { kStart, kEnd, kNoneSelected, kEntry, kOther } kind = kOther;
  long entry = 0;  // the number, for kEntry
};
TextKind kindOfText(std::string_view text);
// The same of a whole line, and whether it begins with a stamp at all.
struct LineKind {
  bool stamped = false;
  TextKind text;
};
LineKind kindOfLine(std::string_view line);

}  // namespace wochlauf::log_format
