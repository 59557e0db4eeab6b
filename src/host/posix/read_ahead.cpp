#include "host/posix/read_ahead.h"

#include <signal.h>

#include <system_error>
#include <utility>

namespace wochlauf::posix {

ReadAhead::ReadAhead(Source source, std::size_t blockSize)
    : source_(std::move(source)), blockSize_(blockSize), room_(new char[2 * blockSize]) {
  // Signals stay the main thread's: the reader takes none, so a handler
  // never runs on it and no wait of the caller's misses its interruption.
  sigset_t all{}, before{};
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    reader_ = std::thread([this] { readOn(); });
  } catch (const std::system_error&) {
    // No thread to be had: next() reads each block itself.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

ReadAhead::~ReadAhead() {
  if (!reader_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ReadAhead::readOn() {
  for (;;) {
    std::uint64_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A slot is free once the caller has let go of the piece it held.
      changed_.wait(lock, [&] { return stop_ || read_ - taken_ + (held_ ? 1 : 0) < 2; });
      if (stop_) return;
      index = read_;
    }
    const Piece piece = source_(slot(index), blockSize_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pieces_[index % 2] = piece;
      ++read_;
    }
    changed_.notify_all();
    if (piece.size == 0) return;
  }
}

ReadAhead::Block ReadAhead::next() {
  if (over_) return last_;
  Piece piece;
  const std::uint64_t index = taken_;
  if (!reader_.joinable()) {
    piece = source_(slot(index), blockSize_);
    ++taken_;
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return read_ > index; });
    piece = pieces_[index % 2];
    ++taken_;
    held_ = true;
  }
  const Block block{std::string_view(slot(index), piece.size), piece.error};
  if (piece.size == 0) {
    over_ = true;
    last_ = block;
  }
  return block;
}

}  // namespace wochlauf::posix
