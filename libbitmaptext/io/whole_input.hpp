// SPDX-License-Identifier: MIT
// The whole of a descriptor's input in memory, read once, for a conversion that must see all
// of it before it writes anything.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "io/io.hpp"

namespace bitmaptext {

class whole_input {
 public:
  // Reads from fd's offset to its end: a regular file into memory of its size, anything else
  // (a pipe, a terminal) into memory that doubles as it fills and is never cleared, so that
  // the time follows the input's size, and untouched memory costs nothing. The errno of the
  // read that failed, ENOMEM when memory ran out, or 0.
  int read_from(int fd, read_function read_call = nullptr);

  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct release {
    void operator()(char* p) const { std::free(p); }
  };
  // From malloc, so that growing it can move its pages instead of copying them.
  std::unique_ptr<char, release> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace bitmaptext
