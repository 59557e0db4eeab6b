#include "schedule/crlf_line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "schedule/quiet_lines.h"

namespace wochlauf {

LineSplitter::LineSplitter(std::size_t block) : block_(std::max<std::size_t>(block, 1)) {}

std::span<char> LineSplitter::inputSpace() {
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    scan_ -= begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (capacity_ - end_ < block_) {
    // At first room for one block beside an unfinished line of up to a
    // block; later only a longer line gets here. Doubling keeps the copies
    // of a long line few.
    const std::size_t grown = std::max(2 * capacity_, end_ + block_);
    std::unique_ptr<char[]> bigger(new char[std::max(grown, 2 * block_)]);
    if (end_ > 0) std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = std::max(grown, 2 * block_);
  }
  return {buffer_.get() + end_, capacity_ - end_};
}

void LineSplitter::commit(std::size_t count) {
  if (inputDone_) return;
  char* const first = buffer_.get() + end_;
  if (void* mark = std::memchr(first, '\x1a', count)) {
    count = static_cast<std::size_t>(static_cast<char*>(mark) - first);
    markSeen_ = true;
    inputDone_ = true;
  }
  if (void* nul = std::memchr(first, '\0', count)) {
    char* const kept = std::remove(static_cast<char*>(nul), first + count, '\0');
    count = static_cast<std::size_t>(kept - first);
  }
  end_ += count;
}

void LineSplitter::feed(std::string_view bytes) {
  while (!bytes.empty() && !inputDone_) {
    const std::span<char> space = inputSpace();
    const std::size_t count = std::min(space.size(), bytes.size());
    std::memcpy(space.data(), bytes.data(), count);
    commit(count);
    bytes.remove_prefix(count);
  }
}

LineSplitter::Next LineSplitter::lastLine(std::string_view& line) {
  if (!inputDone_) return Next::NeedInput;
  // Only a line with content is left at the end: an empty line exists only
  // where a CR ended it, and that has been handed out already.
  if (begin_ == end_) return Next::End;
  line = std::string_view(buffer_.get() + begin_, end_ - begin_);
  begin_ = scan_ = end_;
  return Next::Line;
}

std::string_view LineSplitter::passOverQuietLines(std::string_view today) {
  if (!settleLineEnd()) return {};
  const std::string_view held(buffer_.get() + begin_, end_ - begin_);
  const std::size_t quiet = quietLinesPrefix(held, today);
  if (quiet == 0) return {};
  // The part ends with the CR that ends its last line; an LF after it is
  // taken as for any line end.
  begin_ = scan_ = begin_ + quiet;
  afterLineEndCr_ = true;
  return held.substr(0, quiet);
}

void CrLfLineReader::readMore() {
  if (std::exchange(readBefore_, true) && check_) check_();
  const std::span<char> space = splitter_.inputSpace();
  const std::size_t got = host_->readBytes(file_, space.data(), space.size());
  if (got == 0) {
    splitter_.finish();
  } else {
    splitter_.commit(got);  // after ^Z the host is not asked again
  }
}

std::string_view CrLfLineReader::nextLineAfterReads() {
  std::string_view line;
  for (;;) {
    switch (splitter_.next(line)) {
      case LineSplitter::Next::Line:
        return line;
      case LineSplitter::Next::End:
        return {};
      case LineSplitter::Next::NeedInput:
        readMore();
        break;
    }
  }
}

bool CrLfLineReader::atEndAfterReads() {
  for (;;) {
    switch (splitter_.peek()) {
      case LineSplitter::Next::Line:
        return false;
      case LineSplitter::Next::End:
        return true;
      case LineSplitter::Next::NeedInput:
        readMore();
        break;
    }
  }
}

std::vector<std::string> splitScheduleLines(std::string_view bytes) {
  std::vector<std::string> lines;
  LineSplitter splitter;
  std::string_view line;
  for (;;) {
    switch (splitter.next(line)) {
      case LineSplitter::Next::Line:
        lines.emplace_back(line);
        break;
      case LineSplitter::Next::End:
        return lines;
      case LineSplitter::Next::NeedInput: {
        if (bytes.empty()) {
          splitter.finish();
          break;
        }
        const std::size_t count = std::min(bytes.size(), LineSplitter::kDefaultBlock);
        splitter.feed(bytes.substr(0, count));
        bytes.remove_prefix(count);
        break;
      }
    }
  }
}

}  // namespace wochlauf
