// SPDX-License-Identifier: MIT
// Reads bytes from a file descriptor, or from bytes already in memory, through one window:
// a caller asks for as many bytes as it needs at once (a header, a whole small picture), or
// takes whatever has arrived. Reads never ask for more than the limit the caller sets, so
// that a reader that must leave the rest of its input for the next can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "io/io.hpp"

namespace bitmaptext {

class byte_reader {
 public:
  // Each read asks for at most read_size bytes; fill() makes at most `window` bytes
  // available at once (window >= read_size), the memory growing to that only when asked.
  byte_reader(int fd, std::size_t read_size, std::size_t window, read_function read_call = nullptr);
  // Reads with pread(2) from `offset` of a file on, leaving the descriptor's own offset where
  // it is: a second reader of the same file, elsewhere in it.
  struct at_offset {
    std::uint64_t offset;
  };
  byte_reader(int fd, at_offset from, std::size_t read_size);
  // Bytes that are already in memory, and outlive the reader: nothing is read.
  byte_reader(const std::uint8_t* bytes, std::size_t size);

  // Reads no more than `bytes` further bytes from the input, from now on.
  void limit_reads(std::uint64_t bytes) { read_limit_ = bytes; }

  // Makes at least n bytes available (n at most the window), reading as needed; false when
  // the input ended or a read failed (see error()) first, available() then says how many
  // there are.
  bool fill(std::size_t n) { return available() >= n || fill_more(n); }
  // Makes at least one byte available; false at the end of the input or on a read error.
  bool more() { return fill(1); }

  const std::uint8_t* data() const { return data_ + begin_; }
  std::size_t available() const { return end_ - begin_; }
  void consume(std::size_t n) { begin_ += n, consumed_ += n; }

  // Bytes consumed since the reader started: the input's offset of data(), counted from
  // where the reader began.
  std::uint64_t consumed() const { return consumed_; }
  // The errno of a failed read, or 0.
  int error() const { return error_; }

 private:
  bool refill();
  bool fill_more(std::size_t n);

  int fd_;
  read_function read_call_ = nullptr;
  std::size_t read_size_;
  std::size_t window_;
  std::size_t capacity_;
  aligned_buffer buffer_;     // reads land where the file offset says
  const std::uint8_t* data_;  // the buffer's data, or the bytes in memory
  std::uint64_t offset_;      // the file offset of the next byte to read
  std::uint64_t read_limit_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t consumed_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool positioned_ = false;
  int error_ = 0;
};

}  // namespace bitmaptext
