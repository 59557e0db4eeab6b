#include "schedule/quiet_lines.h"

namespace wochlauf {
namespace {

// Bytes looked at together: a fixed count with no early exit inside lets the
// compiler turn the test into a few vector compares per 16 bytes.
constexpr std::size_t kChunk = 256;

// A position that needs a closer look: an LF whose byte before is not a CR
// (a lone LF, if all line ends before it are ordinary), or the second byte of
// today's code right after its first. `at` is at least 1.
inline bool candidateAt(const unsigned char* data, std::size_t at, unsigned char first,
                        unsigned char second) {
  const unsigned char before = data[at - 1];
  const unsigned char here = data[at];
  return ((here == '\n') & (before != '\r')) | ((before == first) & (here == second));
}

bool chunkHasCandidate(const unsigned char* data, std::size_t at, unsigned char first,
                       unsigned char second) {
  unsigned char hit = 0;
  for (std::size_t i = at; i < at + kChunk; ++i) {
    hit |= static_cast<unsigned char>(candidateAt(data, i, first, second));
  }
  return hit != 0;
}

// The first candidate at or after `at` (at least 1), or `size`.
std::size_t firstCandidate(const unsigned char* data, std::size_t size, std::size_t at,
                           unsigned char first, unsigned char second) {
  while (at + kChunk <= size && !chunkHasCandidate(data, at, first, second)) at += kChunk;
  for (; at < size; ++at) {
    if (candidateAt(data, at, first, second)) return at;
  }
  return size;
}

// One past the last CR before `at`, or 0. With no lone LF before `at`, every
// CR there ends a line, so this is the end of the whole lines before `at`.
std::size_t wholeLinesBefore(const unsigned char* data, std::size_t at) {
  while (at > 0 && data[at - 1] != '\r') --at;
  return at;
}

// Whether the code at `code` may lie in its line's day field: only blanks and
// then no blank between the line's start and it. The walk back stops at
// `lower`: 0, the start of the bytes, or an earlier code that was found
// outside the field, which, if no line end comes between, settles it.
bool mayBeInDayField(const unsigned char* data, std::size_t code, std::size_t lower,
                     bool lowerOutsideField) {
  bool blankSeen = false;
  for (std::size_t at = code; at > lower; --at) {
    const unsigned char before = data[at - 1];
    if (before == '\r' || before == '\n') return true;  // the line starts here
    if (before == ' ') {
      blankSeen = true;
    } else if (blankSeen) {
      return false;  // a blank ends the field before the code
    }
  }
  return !lowerOutsideField;
}

bool ordinaryCodeByte(char c) {
  return c != '\r' && c != '\n' && c != ' ' && c != '\0' && c != '\x1a';
}

}  // namespace

std::size_t quietLinesPrefix(std::string_view bytes, std::string_view today) {
  if (today.size() != 2 || !ordinaryCodeByte(today[0]) || !ordinaryCodeByte(today[1])) return 0;
  if (bytes.empty() || bytes.front() == '\n') return 0;  // an LF that starts a line is lone
  const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const auto first = static_cast<unsigned char>(today[0]);
  const auto second = static_cast<unsigned char>(today[1]);
  std::size_t lower = 0;
  bool lowerOutsideField = false;
  for (std::size_t at = 1;; ++at) {
    at = firstCandidate(data, size, at, first, second);
    // Up to here every LF follows a CR, so every CR ends its line and takes
    // the LF after it along: the lines before `at` hold no LF.
    if (at == size) return wholeLinesBefore(data, size);
    if (data[at] == '\n') return wholeLinesBefore(data, at);  // a lone LF
    const std::size_t code = at - 1;
    if (mayBeInDayField(data, code, lower, lowerOutsideField)) {
      return wholeLinesBefore(data, code);
    }
    lower = code;
    lowerOutsideField = true;
  }
}

}  // namespace wochlauf
