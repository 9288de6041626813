// SPDX-License-Identifier: MIT
// The whole of a descriptor's input in memory, read once: for a conversion that must see all
// of its input before it writes (carray), or that reads it twice from a descriptor that
// cannot be read again (pack from a pipe).
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "io/growing_memory.hpp"
#include "io/io.hpp"

namespace bitmaptext {

class whole_input {
 public:
  // Input is read into memory that doubles as it fills and is never cleared or copied (see
  // growing_memory), so that the time follows the input's size and the memory the input's
  // own. `larger` is told
  // once, when the input turns out larger than the first reads' room.
  whole_input(int fd, read_function read_call, std::function<void()> larger)
      : fd_(fd), read_call_(read_call), larger_(std::move(larger)) {}

  // One more read, at the end of what is held: its bytes (0 at the end of the input), or the
  // errno of the read that failed, ENOMEM when memory ran out.
  read_result read_more();
  // Reads to the end of the input; the errno, or 0.
  int read_all();

  const char* data() const { return memory_.data(); }
  std::size_t size() const { return size_; }

 private:
  int fd_;
  read_function read_call_;
  std::function<void()> larger_;
  growing_memory memory_;
  std::size_t size_ = 0;
};

}  // namespace bitmaptext
