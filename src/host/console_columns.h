// The 80-column rule of the console, one rule for every host: a text that
// does not fit into the rest of the line starts on a new line, and a line end
// right after a character in column 80 gives no empty line.
//
// Only printable characters take a column. On a UTF-8 console the tool's own
// texts (and a schedule file written in UTF-8) have characters of several
// bytes: their continuation bytes take none.
//
// Column 80 is the state right after a character in the last column: the
// console has not moved on yet, so a line end there ends that very line; the
// next printable character goes to column 1 of the next line.
#pragma once

#include <string_view>

namespace wochlauf {

inline constexpr int kConsoleColumns = 80;

// The columns `text` takes when written inside a line.
int textColumns(std::string_view text, bool utf8);

// True when `text` (of `columns` columns) written at `column` would not fit
// into the rest of the line. At the start of a line nothing breaks: a longer
// text is written as it is and the console wraps it.
bool needsBreakBefore(int column, int columns);

// The column after `text` is written at `column`.
int advanceColumn(int column, std::string_view text, bool utf8);

}  // namespace wochlauf
