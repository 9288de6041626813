// SPDX-License-Identifier: MIT
// Reading and writing file descriptors with every call checked. Failures are reported one
// way throughout: as the errno value of the failed call, 0 for none.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "io/growing_memory.hpp"
#include "io/output_sums.hpp"

namespace bitmaptext {

// Offsets and sizes past 2 GiB, in files and on block devices, must neither fail nor wrap:
// the build asks for 64-bit file offsets on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits wide (_FILE_OFFSET_BITS=64)");

// The system copies file data several times faster to an address that has the file offset's
// place within a cache line, so reads are made to land at such addresses.
inline constexpr std::size_t copy_alignment = 64;

// A descriptor's file offset, for aligning reads to it; 0 where it has none (a pipe, say).
std::uint64_t file_offset(int fd);

// Heap memory for reads that land where the file offset says: `size` bytes from any
// address that at() gives.
class aligned_buffer {
 public:
  explicit aligned_buffer(std::size_t size);
  char* data() const { return data_; }
  // The first address in the buffer with the same place in a cache line as `offset`.
  char* at(std::uint64_t offset) const { return data_ + offset % copy_alignment; }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_;  // on a copy_alignment boundary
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
// The read(2) that input comes through; tests put one in its place that fails part-way.
using read_function = ssize_t (*)(int fd, void* buffer, std::size_t n);

// One read(2), repeated while a signal interrupts it, and waiting while a non-blocking
// descriptor has nothing yet.
read_result read_some(int fd, void* buffer, std::size_t n, read_function read_call = nullptr);

// One pread(2) at `offset`, repeated while a signal interrupts it.
read_result read_at(int fd, void* buffer, std::size_t n, std::uint64_t offset);

// Buffered output with every write checked. The first failure is kept, later output is
// dropped, and the conversion asks failed() to stop early.
class output_stream {
 public:
  output_stream(int fd, std::size_t capacity, write_function write_call = nullptr);
  // Output kept in memory while all of it fits in `limit` bytes; past that it is dropped,
  // and overflowed() says so. Nothing is written anywhere: for a pass that only checks, and
  // keeps what it made when that is small. The memory grows with the output.
  explicit output_stream(std::size_t limit);

  // Room for n more bytes, n at most the capacity; fill it, then commit what was written.
  char* reserve(std::size_t n) {
    if (room() >= n && error_ == 0) return data_ + used_;
    return make_room(n);
  }
  // How many bytes fit before the buffer must be written out.
  std::size_t room() const { return capacity_ - used_; }
  void commit(std::size_t n) { used_ += n; }
  void write(const void* data, std::size_t n);
  void put(char c) { *reserve(1) = c, commit(1); }
  // Hands everything buffered to the system; false once any write has failed. Output
  // checked against sums is written to its end here, once its last block is found the same.
  bool flush();

  // Output held in memory: from where it goes past its limit, its blocks are summed into
  // `sums` as they are dropped; end_sums() sums the last. A stream that writes: a block is
  // written only once its sum is the one in `sums`, and differs() tells a block that is not,
  // or output longer or shorter than the sums'; nothing more is written then.
  void sum_into(output_sums& sums) { recording_ = &sums; }
  void end_sums();
  void check_against(const output_sums& sums) { checking_ = &sums; }
  bool differs() const { return differs_; }

  std::size_t capacity() const { return capacity_; }
  bool failed() const { return error_ != 0; }
  // The errno of the first failed write, or 0.
  int error() const { return error_; }
  // Output held in memory went past its limit, and was dropped.
  bool overflowed() const { return overflowed_; }
  // What output held in memory holds.
  const char* held() const { return data_; }
  std::size_t held_size() const { return overflowed_ ? 0 : used_; }
  // Held output starts again, empty, in the memory it has: for a pass over many small pieces.
  void clear_held() { used_ = 0, overflowed_ = false; }

 private:
  int fd_;
  write_function write_call_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
  bool in_memory_ = false;
  std::size_t held_limit_ = 0;
  bool overflowed_ = false;
  // Grows held output to take n more bytes; false past its limit, or when memory ran out
  // (output is then no longer held).
  bool hold_more(std::size_t n);
  // reserve() where the room is short, or a write has failed.
  char* make_room(std::size_t n);
  // The whole blocks buffered (all that is buffered when `last`) summed or checked, and
  // written where they are checked; what is left of a block moves to the buffer's start.
  void pass_blocks(bool last);

  output_sums* recording_ = nullptr;
  const output_sums* checking_ = nullptr;
  std::size_t blocks_done_ = 0;
  bool differs_ = false;

  std::unique_ptr<char[]> buffer_;  // written out
  growing_memory held_memory_;      // held in memory
  char* data_;
};

}  // namespace bitmaptext
