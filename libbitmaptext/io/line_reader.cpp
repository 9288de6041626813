// SPDX-License-Identifier: MIT
#include "io/line_reader.hpp"

#include <algorithm>
#include <cstdint>

#include "io/io.hpp"

namespace bitmaptext {

// Room for a whole limit's worth of a line plus one read.
line_reader::line_reader(int fd, std::size_t max_limit, std::size_t read_size,
                         read_function read_call)
    : fd_(fd),
      read_call_(read_call),
      read_size_(read_size),
      capacity_(max_limit + read_size_ + copy_alignment),
      buffer_(capacity_),
      data_(buffer_.data()),
      offset_(file_offset(fd)) {}

line_reader::line_reader(const char* text, std::size_t size)
    : fd_(-1),
      read_size_(0),
      capacity_(size),
      buffer_(0),
      data_(text),
      offset_(size),
      end_(size),
      at_end_(true) {}

line_reader::line_reader(whole_input& keep)
    : fd_(-1),
      keep_(&keep),
      read_size_(0),
      capacity_(0),
      buffer_(0),
      data_(keep.data()),
      offset_(keep.size()),
      end_(keep.size()) {}

bool line_reader::refill() {
  if (keep_ != nullptr) {
    const read_result got = keep_->read_more();
    // The memory may have moved as it grew; what was read stays where it was within it.
    data_ = keep_->data();
    if (got.error != 0) {
      error_ = got.error;
      return false;
    }
    if (got.bytes == 0) at_end_ = true;
    end_ = keep_->size();
    return got.bytes > 0;
  }
  // Moving the unconsumed part to the front costs a copy, so it waits until that part is no
  // longer than what was consumed before it (or a read would not fit): the buffer then stays
  // near one read's size, and warm in the cache.
  if (capacity_ - end_ < read_size_ || begin_ >= end_ - begin_) {
    const std::size_t available = end_ - begin_;
    const auto front = static_cast<std::size_t>(buffer_.at(offset_ - available) - buffer_.data());
    std::memmove(buffer_.data() + front, buffer_.data() + begin_, available);
    begin_ = front;
    end_ = front + available;
  }
  std::size_t want = std::min(read_size_, capacity_ - end_);
  const std::size_t have = end_ - begin_;  // the start of the line that is wanted whole
  if (line_hint_ > 0 && (have + want) / line_hint_ * line_hint_ > have) {
    want = (have + want) / line_hint_ * line_hint_ - have;
  }
  const read_result got = read_some(fd_, buffer_.data() + end_, want, read_call_);
  if (got.error != 0) {
    error_ = got.error;
    return false;
  }
  if (got.bytes == 0) at_end_ = true;
  end_ += got.bytes;
  offset_ += got.bytes;
  return got.bytes > 0;
}

bool line_reader::next(std::size_t limit, line_view& line) {
  for (;;) {
    const char* start = data_ + begin_;
    const std::size_t available = end_ - begin_;
    if (available > 0) {
      const void* newline = std::memchr(start, '\n', available);
      if (newline != nullptr) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
        const bool longer = length > limit;
        line = {start, longer ? limit : length, longer};
        begin_ += longer ? limit : length + 1;
        return true;
      }
      if (available >= limit || at_end_) {
        const bool longer = available >= limit;
        line = {start, longer ? limit : available, longer};
        begin_ += line.length;
        return true;
      }
    }
    // A line cut short by a read error is not a line.
    if (at_end_ || error_ != 0) return false;
    if (!refill() && (error_ != 0 || end_ == begin_)) return false;
  }
}

std::string_view line_reader::peek(std::size_t count) {
  while (end_ - begin_ < count && !at_end_ && error_ == 0 && refill()) {
  }
  return {data_ + begin_, std::min(count, end_ - begin_)};
}

std::uint64_t line_reader::skip_lines(std::uint64_t count) {
  std::uint64_t skipped = 0;
  bool inside = false;  // part of a line is behind, its newline still ahead
  while (skipped < count) {
    if (begin_ == end_ && (at_end_ || error_ != 0 || !refill())) {
      // The last line may lack its newline; a line cut short by a read error is no line.
      if (inside && error_ == 0) ++skipped;
      break;
    }
    const char* start = data_ + begin_;
    const void* newline = std::memchr(start, '\n', end_ - begin_);
    if (newline == nullptr) {
      begin_ = end_;
      inside = true;
      continue;
    }
    begin_ += static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
    inside = false;
    ++skipped;
  }
  return skipped;
}

}  // namespace bitmaptext
