/*
 * Follows the cursor's column through a text and tells when a piece would run over the edge. A
 * full line leaves the column at kConsoleColumns; the wrap comes with the next character, which
 * makes it 1.
 */
#include "host/console_columns.h"

#include <algorithm>

namespace wochlauf {
namespace {

constexpr int kTabStop = 8;

bool takesNoColumn(unsigned char c, bool utf8) {
  if (c < 0x20 || c == 0x7F) return true;
  return utf8 && c >= 0x80 && c <= 0xBF;  // a continuation byte
}

}  // namespace

int textColumns(std::string_view text, bool utf8) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [utf8](char ch) {
    return !takesNoColumn(static_cast<unsigned char>(ch), utf8);
  }));
}

bool needsBreakBefore(int column, int columns) {
  // At column 0 a piece stays however wide it is, since a break would gain no room.
  return column > 0 && columns > 0 && column + columns > kConsoleColumns;
}

int advanceColumn(int column, std::string_view text, bool utf8) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n' || c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else if (c == '\t') {
      // A tab goes from 5 to 8 and from 8 to 16, but not past the edge.
      column = column >= kConsoleColumns
                   ? kTabStop
                   : std::min(kConsoleColumns, (column / kTabStop + 1) * kTabStop);
    } else if (takesNoColumn(c, utf8)) {
      // no column of its own
    } else {
      column = column >= kConsoleColumns ? 1 : column + 1;
    }
  }
  return column;
}

}  // namespace wochlauf
