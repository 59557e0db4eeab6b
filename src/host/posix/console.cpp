#include "host/posix/console.h"

#include <cerrno>
#include <unistd.h>

#include "host/code_page.h"
#include "host/console_columns.h"

namespace wochlauf::posix {

std::string Console::ownText(std::string_view cp437) const {
  std::string out;
  out.reserve(cp437.size());
  appendOwnText(out, cp437);
  return out;
}

void Console::appendOwnText(std::string& out, std::string_view cp437) const {
  if (utf8_)
    appendCp437AsUtf8(out, cp437);
  else
    out.append(cp437);
}

// The room for the line end is taken with the text's: a giant line would
// be copied twice to grow by one byte.
void Console::writeLine(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 1);
  bytes += text;
  bytes.push_back('\n');
  emit(out_, bytes);
  column_ = 0;
}

void Console::writeText(std::string_view text) {
  std::string bytes;
  if (needsBreakBefore(column_, textColumns(text, utf8_))) {
    bytes.push_back('\n');
    column_ = 0;
  }
  bytes.append(text);
  emit(out_, bytes);
  column_ = advanceColumn(column_, text, utf8_);
}

void Console::writeError(std::string_view text) {
  // On a shared terminal the message would otherwise continue an open line.
  if (column_ > 0 && isatty(err_) == 1 && isatty(out_) == 1) {
    emit(out_, "\n");
    column_ = 0;
  }
  std::string bytes(text);
  bytes.push_back('\n');
  emit(err_, bytes);
}

void Console::endOpenLine() {
  if (column_ == 0) return;
  emit(out_, "\n");
  column_ = 0;
}

void Console::emit(int fd, std::string_view bytes) {
  bool& gone = fd == out_ ? outGone_ : errGone_;
  while (!bytes.empty() && !gone) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) gone = true;
      return;  // a console that is gone takes no more output; the run goes on
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace wochlauf::posix
