// Console output on a POSIX terminal (or whatever standard output is).
//
// Every text is handed to the kernel at once, so a countdown's dots appear
// one by one. The console keeps its own idea of the output column for the
// 80-column rule (host/console_columns.h); it writes "\n" as the line end and leaves the CR to the
// terminal's output processing.
//
// At exactly column 80 a line end gives no empty line on the terminals in
// use today: they defer the wrap after the 80th character until the next
// printable one, so the CR LF that follows lands on the same row. The console
// therefore always writes the line end, which is also right for a wider
// terminal and for output into a file or pipe.
#pragma once

#include <string>
#include <string_view>

#include "host/code_page.h"

namespace wochlauf::posix {

using wochlauf::cp437ToUtf8;

class Console {
 public:
  Console(int outFd, int errFd, bool utf8) : out_(outFd), err_(errFd), utf8_(utf8) {}

  void writeLine(std::string_view text);
  void writeText(std::string_view text);
  void writeError(std::string_view text);
  std::string ownText(std::string_view cp437) const;
  void appendOwnText(std::string& out, std::string_view cp437) const;

  // The column after the last character written: 0 at the start of a line,
  // 80 right after a character in the last column.
  int column() const { return column_; }
  // After a command: where its output left the cursor cannot be learnt
  // without a round trip through the terminal, so the console takes the
  // start of a line, where a command's output nearly always ends.
  void startOfLine() { column_ = 0; }
  // At the tool's end: a line left open (after "a" in the countdown, an
  // interruption without the key prompt) is ended, so that what the shell
  // writes next starts a line of its own.
  void endOpenLine();

 private:
  void emit(int fd, std::string_view bytes);

  int out_;
  int err_;
  bool utf8_;
  int column_ = 0;
  // A reader that has gone away (EPIPE) takes nothing more; the run goes on.
  bool outGone_ = false;
  bool errGone_ = false;
};

}  // namespace wochlauf::posix
