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

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace wochlauf::log_format {

inline constexpr std::string_view kLineEnd = "\r\n";

// The marks the texts below are made of, for their writers and readers alike.
namespace marks {
// Every text after the stamp begins with this blank; the START and ENDE
// words, the date and the entry's parts are set apart by it too.
inline constexpr char kGap = ' ';
inline constexpr std::string_view kStartWord = "START";
inline constexpr std::string_view kEndWord = "ENDE";
// A count that no longer fits the three columns is written whole behind it.
inline constexpr char kWideCount = '%';
inline constexpr std::size_t kCountColumns = 3;
// Before and after the command of an entry line.
inline constexpr char kCommandMark = '$';
}  // namespace marks

// The host's date and time, one blank between: "mm-dd-yyyy hh:mm:ss".
std::string stamp(std::string_view date, std::string_view time);
inline constexpr std::size_t kStampSize = 19;

namespace stamp_shape {
// '0' stands for any digit.
inline constexpr std::string_view kShape = "00-00-0000 00:00:00";
static_assert(kShape.size() == kStampSize);

// Eight bytes of the stamp's shape, tested as one word. A byte is a digit when
// its high half is 3 and adding 6 keeps it there; the add cannot carry into
// the next byte once the first test has passed.
struct Window {
  std::size_t offset;
  std::uint64_t fixedMask, fixedValue, addend, digitMask;

  static constexpr Window at(std::size_t offset) {
    std::array<unsigned char, 8> fixedMask{}, fixedValue{}, addend{}, digitMask{};
    for (std::size_t i = 0; i < 8; ++i) {
      const bool digit = kShape[offset + i] == '0';
      fixedMask[i] = digit ? 0xF0 : 0xFF;
      fixedValue[i] = digit ? 0x30 : static_cast<unsigned char>(kShape[offset + i]);
      addend[i] = digit ? 0x06 : 0x00;
      digitMask[i] = digit ? 0xF0 : 0x00;
    }
    using Word = std::uint64_t;
    return {offset, std::bit_cast<Word>(fixedMask), std::bit_cast<Word>(fixedValue),
            std::bit_cast<Word>(addend), std::bit_cast<Word>(digitMask)};
  }
  bool holds(std::uint64_t word) const {
    return (word & fixedMask) == fixedValue &&
           ((word + addend) & digitMask) == (fixedValue & digitMask);
  }
};
static_assert(kStampSize > 16 && kStampSize <= 24);
inline constexpr std::array<Window, 3> kWindows = {Window::at(0), Window::at(8),
                                                   Window::at(kStampSize - 8)};
}  // namespace stamp_shape

// The line begins with a stamp of that shape (digits where the digits go).
// Asked of every run's first line: here, so that a reader's loop holds it.
inline bool beginsWithStamp(std::string_view line) {
  if (line.size() < kStampSize) return false;
  // Eight bytes at a time.
  auto holds = [&](const stamp_shape::Window& window) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + window.offset, sizeof word);
    return window.holds(word);
  };
  return holds(stamp_shape::kWindows[0]) && holds(stamp_shape::kWindows[1]) &&
         holds(stamp_shape::kWindows[2]);
}

// " START 1.05".
std::string startText(std::string_view version);
// startText("") without making it: every line of a log is held against it.
inline bool isStartText(std::string_view text) {
  using namespace marks;
  return text.size() >= kStartWord.size() + 2 && text[0] == kGap && text[1] == kStartWord[0] &&
         std::memcmp(text.data() + 1, kStartWord.data(), kStartWord.size()) == 0 &&
         text[kStartWord.size() + 1] == kGap;
}

// Drive, directory and each plan line: the field after one blank.
std::string fieldText(std::string_view field);

// " Mo 2004-04-12", from the date texts as the run took them.
std::string dayText(std::string_view code, std::string_view year, std::string_view month,
                    std::string_view day);
// The two letters where the day code stands, when the text has the day line's
// shape; whether they name a day is the reader's question.
inline constexpr std::size_t kDayCodeSize = 2;
inline constexpr std::size_t kDateSize = 10;  // yyyy-mm-dd
// Asked once a run by every reader of a log: here, so that it stays inline.
inline std::optional<std::string_view> dayCodeIn(std::string_view text) {
  using marks::kGap;
  if (text.size() != 1 + kDayCodeSize + 1 + kDateSize || text[0] != kGap ||
      text[1 + kDayCodeSize] != kGap)
    return std::nullopt;
  return text.substr(1, kDayCodeSize);
}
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
inline bool isNoneSelectedText(std::string_view text) {
  using namespace marks;
  static_assert(kCountColumns == 3);
  return text.size() == 1 + kCountColumns && text[0] == kGap && text[1] == ' ' &&
         text[2] == ' ' && text[3] == '0';
}
// " ENDE": the run reached its end. The empty line follows it.
std::string endText();
inline bool isEndText(std::string_view text) {
  using namespace marks;
  return text.size() == 1 + kEndWord.size() && text[0] == kGap &&
         std::memcmp(text.data() + 1, kEndWord.data(), kEndWord.size()) == 0;
}
inline constexpr std::string_view kBlockEnd = "";

// Which of the texts above a text after the stamp is, in one look: the
// reader asks it of every line. The day and header fields are kOther.
struct TextKind {
  enum Kind { kStart, kEnd, kNoneSelected, kEntry, kOther } kind = kOther;
  long entry = 0;  // the number, for kEntry
};
inline TextKind kindOfText(std::string_view text);
// kindOfText() of a text whose second byte may begin a count.
TextKind countKindOf(std::string_view text);
// The same of a whole line, and whether it begins with a stamp at all.
struct LineKind {
  bool stamped = false;
  TextKind text;
};
LineKind kindOfLine(std::string_view line);

// The number of an entry line's text of the usual shape: a count in its
// three columns and a last mark that stands at the end or before a one-letter
// answer. -1 for any other text, which countKindOf() then looks at in full.
[[gnu::always_inline]] inline long usualEntryNumber(std::string_view text) {
  using namespace marks;
  static_assert(kCountColumns == 3);
  constexpr std::size_t after = 1 + kCountColumns;
  const std::size_t size = text.size();
  if (size < after + 3 || text[after] != kGap || text[after + 1] != kCommandMark) return -1;
  if (text[size - 1] != kCommandMark && !(size > after + 3 && text[size - 2] == kCommandMark))
    return -1;
  const unsigned first = static_cast<unsigned char>(text[1]) - '0',
                 second = static_cast<unsigned char>(text[2]) - '0',
                 third = static_cast<unsigned char>(text[3]) - '0';
  if (third > 9) return -1;
  unsigned number;
  if (text[1] == ' ' && text[2] == ' ')
    number = third;
  else if (text[1] == ' ' && second <= 9)
    number = 10 * second + third;
  else if (first <= 9 && second <= 9)
    number = 100 * first + 10 * second + third;
  else
    return -1;
  return static_cast<long>(number);
}

// Asked of every line of a log: here, so that a reader's loop holds it inline.
[[gnu::always_inline]] inline TextKind kindOfText(std::string_view text) {
  using namespace marks;
  if (text.size() < 2 || text[0] != kGap) return {};
  // The texts differ in their second byte already.
  switch (text[1]) {
    case kStartWord[0]:
      return {isStartText(text) ? TextKind::kStart : TextKind::kOther};
    case kEndWord[0]:
      return {isEndText(text) ? TextKind::kEnd : TextKind::kOther};
    case kGap:
    case kWideCount:
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      // The count's first column: a blank, a digit or the wide count's mark.
      if (const long entry = usualEntryNumber(text); entry >= 0) [[likely]]
        return {TextKind::kEntry, entry};
      return countKindOf(text);
    default:
      return {};
  }
}

}  // namespace wochlauf::log_format
