// SPDX-License-Identifier: MIT
#include "io/whole_input.hpp"

#include <cerrno>

namespace bitmaptext {
namespace {

// The first reads' room: as much as a pipe holds unless it is grown.
constexpr std::size_t first_capacity = std::size_t{1} << 16;

}  // namespace

read_result whole_input::read_more() {
  const std::size_t capacity = memory_.capacity();
  if (size_ == capacity) {
    const std::size_t grown = capacity == 0 ? first_capacity : 2 * capacity;
    // Past what a size_t counts, or what the system gives.
    if (grown <= capacity || !memory_.grow(grown)) return {0, ENOMEM};
    if (grown == 2 * first_capacity && larger_) larger_();
  }
  const read_result got =
      read_some(fd_, memory_.data() + size_, memory_.capacity() - size_, read_call_);
  size_ += got.bytes;
  return got;
}

int whole_input::read_all() {
  for (;;) {
    const read_result got = read_more();
    if (got.error != 0 || got.bytes == 0) return got.error;
  }
}

}  // namespace bitmaptext
