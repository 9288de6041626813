// SPDX-License-Identifier: MIT
// Reading and writing file descriptors with every call checked. Failures are reported one
// way throughout: as the errno value of the failed call, 0 for none.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace bitmaptext {

// The system copies file data several times faster to an address that has the file offset's
// place within a cache line, so reads are made to land at such addresses.
inline constexpr std::size_t copy_alignment = 64;

// The place of a descriptor's file offset within a cache line, for aligning reads to it; 0
// where it has no offset (a pipe, say).
std::size_t offset_in_cache_line(int fd);

// Heap memory that starts on a copy_alignment boundary.
class aligned_buffer {
 public:
  explicit aligned_buffer(std::size_t size);
  char* data() const { return data_; }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_;
};

// The write(2) that output goes through; tests put one in its place that fails part-way.
using write_function = ssize_t (*)(int fd, const void* data, std::size_t n);

// Writes all n bytes, going on after short writes and interrupted calls, and waiting when a
// non-blocking descriptor is full; the errno, or 0.
int write_all(int fd, const void* data, std::size_t n, write_function write_call = nullptr);

struct read_result {
  std::size_t bytes;  // 0 at the end of the input
  int error;          // the errno, or 0
};
// One read(2), repeated while a signal interrupts it, and waiting while a non-blocking
// descriptor has nothing yet.
read_result read_some(int fd, void* buffer, std::size_t n);

// Buffered output with every write checked. The first failure is kept, later output is
// dropped, and the conversion asks failed() to stop early.
class output_stream {
 public:
  output_stream(int fd, std::size_t capacity, write_function write_call = nullptr);

  // Room for n more bytes (the buffer grows if n is beyond its capacity); fill it, then
  // commit what was written.
  char* reserve(std::size_t n);
  void commit(std::size_t n) { used_ += n; }
  void write(const void* data, std::size_t n);
  void put(char c) { *reserve(1) = c, commit(1); }
  // Hands everything buffered to the system; false once any write has failed.
  bool flush();

  std::size_t capacity() const { return capacity_; }
  bool failed() const { return error_ != 0; }
  // The errno of the first failed write, or 0.
  int error() const { return error_; }

 private:
  int fd_;
  write_function write_call_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;
};

// The diagnostics for a failed read of standard input and write of standard output.
std::string read_failure(int error);
std::string write_failure(int error);

}  // namespace bitmaptext
