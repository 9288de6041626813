// Reading and writing file descriptors with every call checked.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace bitmaptext {

// The system copies file data several times faster to an address that has the file offset's
// place within a cache line, so reads are made to land at such addresses.
inline constexpr std::size_t copy_alignment = 64;

// Where a descriptor's file offset stands, for aligning reads to it; 0 where it has none (a
// pipe, say).
std::size_t file_offset(int fd);

// Heap memory that starts on a copy_alignment boundary.
class aligned_buffer {
 public:
  explicit aligned_buffer(std::size_t size);
  char* data() const { return data_; }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_;
};

// Buffered output with every write checked. The first failure is kept, later output is
// dropped, and the conversion asks failed() to stop early.
class output_stream {
 public:
  output_stream(int fd, std::size_t capacity);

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
  // The errno of the first failed write.
  int error() const { return error_; }

 private:
  int fd_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;
};

// Writes all n bytes, going on after short writes and interrupted calls; the errno, or 0.
int write_all(int fd, const void* data, std::size_t n);
// One read(2), repeated while a signal interrupts it: bytes read, 0 at the end, -1 on error.
long read_some(int fd, void* buffer, std::size_t n);

// The diagnostics for a failed read of standard input and write of standard output.
std::string read_failure(int error);
std::string write_failure(int error);

}  // namespace bitmaptext
