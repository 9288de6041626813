// SPDX-License-Identifier: MIT
// Memory that grows to hold what is written into it, without copying or clearing it: on Linux
// it comes straight from the system, and growing it moves its pages to a larger range; a page
// is taken only when it is first written. Elsewhere it comes from realloc.
#pragma once

#include <cstddef>

namespace bitmaptext {

class growing_memory {
 public:
  growing_memory() = default;
  ~growing_memory();
  growing_memory(const growing_memory&) = delete;
  growing_memory& operator=(const growing_memory&) = delete;

  // Room for `capacity` bytes, keeping what is held, which may move; false when memory ran
  // out (what is held then stays).
  bool grow(std::size_t capacity);

  char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace bitmaptext
