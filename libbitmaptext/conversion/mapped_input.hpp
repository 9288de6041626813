// SPDX-License-Identifier: MIT
// A descriptor's input held whole: a regular file mapped from its offset to its end, anything
// else read into a buffer that grows geometrically. Reading a large file into fresh memory
// costs more system time in page faults than the copy itself; mapping the file's cached
// pages costs a fraction of that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bitmaptext {

class mapped_input {
 public:
  // Reads of read_size bytes at most, where the input is read.
  mapped_input(int fd, std::size_t read_size);
  ~mapped_input();
  mapped_input(const mapped_input&) = delete;
  mapped_input& operator=(const mapped_input&) = delete;

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  int error() const { return error_; }  // the errno of a failed read, or 0

 private:
  bool map(int fd);

  std::unique_ptr<std::uint8_t[]> buffer_;
  void* mapped_ = nullptr;
  std::size_t mapped_size_ = 0;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  int error_ = 0;
};

}  // namespace bitmaptext
