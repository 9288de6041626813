// SPDX-License-Identifier: MIT
#include "io/byte_reader.hpp"

#include <algorithm>
#include <cstring>

namespace bitmaptext {

byte_reader::byte_reader(int fd, std::size_t read_size, std::size_t window, read_function read_call)
    : fd_(fd),
      read_call_(read_call),
      read_size_(read_size),
      window_(std::max(window, read_size)),
      capacity_(read_size + copy_alignment),
      buffer_(capacity_),
      data_(reinterpret_cast<const std::uint8_t*>(buffer_.data())),
      offset_(file_offset(fd)) {}

byte_reader::byte_reader(int fd, at_offset from, std::size_t read_size)
    : byte_reader(fd, read_size, read_size) {
  offset_ = from.offset;
  positioned_ = true;
}

byte_reader::byte_reader(const std::uint8_t* bytes, std::size_t size)
    : fd_(-1),
      read_size_(0),
      window_(size),
      capacity_(size),
      buffer_(0),
      data_(bytes),
      offset_(size),
      end_(size),
      at_end_(true) {}

bool byte_reader::refill() {
  if (at_end_ || error_ != 0 || read_limit_ == 0) return false;
  const std::size_t available = end_ - begin_;
  // What is left moves to the front when a read would not fit after it; the front is where
  // its file offset says, so that reads stay aligned.
  if (capacity_ - end_ < read_size_) {
    const auto front = static_cast<std::size_t>(buffer_.at(offset_ - available) - buffer_.data());
    std::memmove(buffer_.data() + front, buffer_.data() + begin_, available);
    begin_ = front;
    end_ = front + available;
  }
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>({read_size_, capacity_ - end_, read_limit_}));
  const read_result got = positioned_ ? read_at(fd_, buffer_.data() + end_, want, offset_)
                                      : read_some(fd_, buffer_.data() + end_, want, read_call_);
  if (got.error != 0) {
    error_ = got.error;
    return false;
  }
  if (got.bytes == 0) at_end_ = true;
  end_ += got.bytes;
  offset_ += got.bytes;
  read_limit_ -= got.bytes;
  return got.bytes > 0;
}

bool byte_reader::fill_more(std::size_t n) {
  if (fd_ >= 0 && n + copy_alignment > capacity_ && n <= window_) {
    // Room for n bytes wherever the file offset puts them, and what is held moved there.
    const std::size_t grown =
        std::min(window_, std::max(2 * (capacity_ - copy_alignment), n)) + copy_alignment;
    aligned_buffer larger(grown);
    const std::size_t held = available();
    char* front = larger.at(offset_ - held);
    std::memcpy(front, buffer_.data() + begin_, held);
    begin_ = static_cast<std::size_t>(front - larger.data());
    end_ = begin_ + held;
    buffer_ = std::move(larger);
    data_ = reinterpret_cast<const std::uint8_t*>(buffer_.data());
    capacity_ = grown;
  }
  while (available() < n) {
    if (available() == 0 && fd_ >= 0) {
      // Nothing is kept, so the next read starts the buffer afresh, aligned.
      begin_ = end_ = static_cast<std::size_t>(buffer_.at(offset_) - buffer_.data());
    }
    if (!refill()) return false;
  }
  return true;
}

}  // namespace bitmaptext
