// Reading a file through with the next block already on its way: while the
// caller works on one block a thread of its own reads the next, so the
// kernel's copy and the caller's work overlap instead of taking turns.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace wochlauf::posix {

class ReadAhead {
 public:
  // What one read gave: `size` bytes, or none and the errno of its failure.
  struct Piece {
    std::size_t size = 0;
    int error = 0;
  };
  // One read of at most `capacity` bytes into `buffer`, 0 at the end; called
  // one call at a time, on the reading thread (on the caller's only when no
  // thread could be started), and never after one that gave no bytes. Must
  // not throw.
  using Source = std::function<Piece(char* buffer, std::size_t capacity)>;

  // Memory stays two blocks: the one the caller holds and the one being read.
  ReadAhead(Source source, std::size_t blockSize);
  // Stops the reading and waits for it, wherever the caller stopped.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  struct Block {
    std::string_view bytes;  // empty at the end, or with `error`
    int error = 0;
  };
  // The source's pieces in their order, each valid until the next call. The
  // end, or a failure, is given again to any later call.
  Block next();

 private:
  void readOn();
  char* slot(std::uint64_t index) const { return room_.get() + (index % 2) * blockSize_; }

  Source source_;
  std::size_t blockSize_;
  std::unique_ptr<char[]> room_;  // two blocks, in turn
  std::mutex mutex_;
  std::condition_variable changed_;
  Piece pieces_[2];
  std::uint64_t read_ = 0;   // pieces the thread has finished
  std::uint64_t taken_ = 0;  // pieces handed to the caller
  bool held_ = false;        // the caller still holds piece taken_ - 1
  bool stop_ = false;
  bool over_ = false;        // the end or a failure was handed out
  Block last_;
  std::thread reader_;  // last: starts once everything above stands
};

}  // namespace wochlauf::posix
