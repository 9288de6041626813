/*
 * Moves bytes through file descriptors, retrying calls that a signal interrupts, and gathers
 * output in one heap buffer. Callers get room from reserve, fill it and commit the count; flush
 * passes the bytes to write_all. The first write error stays in error_, and from then on output is
 * discarded.
 */
#include "io.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace bitmaptext {

int write_all(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t written = ::write(fd, p, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // a device that takes nothing would otherwise spin here
    p += written;
    n -= static_cast<std::size_t>(written);
  }
  return 0;
}

long read_some(int fd, void* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// lseek gives -1 on a pipe, which becomes 0 here.
std::size_t file_offset(int fd) {
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  return offset > 0 ? static_cast<std::size_t>(offset) : 0;
}

// The start moves up by 1 to 64 bytes: a remainder of 16 moves it 48, and a remainder of 0 a full
// 64, hence the extra copy_alignment bytes.
aligned_buffer::aligned_buffer(std::size_t size)
    : storage_(new char[size + copy_alignment]),
      data_(storage_.get() +
            (copy_alignment - reinterpret_cast<std::uintptr_t>(storage_.get()) % copy_alignment)) {}

std::string read_failure(int error) {
  return std::string("cannot read standard input: ") + std::strerror(error);
}

std::string write_failure(int error) {
  return std::string("cannot write standard output: ") + std::strerror(error);
}

output_stream::output_stream(int fd, std::size_t capacity)
    : fd_(fd), capacity_(capacity), buffer_(new char[capacity]) {}

char* output_stream::reserve(std::size_t n) {
  if (capacity_ - used_ < n) flush();
  // Commits go on counting after a failure, so the count is reset to keep the returned pointer
  // inside the buffer.
  if (failed()) used_ = 0;
  if (n > capacity_) {  // nothing is buffered here, after the flush
    buffer_.reset(new char[n]);
    capacity_ = n;
  }
  return buffer_.get() + used_;
}

void output_stream::write(const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const std::size_t part = n < capacity_ ? n : capacity_;
    std::memcpy(reserve(part), p, part);
    commit(part);
    p += part;
    n -= part;
  }
}

bool output_stream::flush() {
  if (!failed() && used_ > 0) error_ = write_all(fd_, buffer_.get(), used_);
  used_ = 0;
  return !failed();
}

}  // namespace bitmaptext
