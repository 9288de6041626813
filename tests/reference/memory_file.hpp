// SPDX-License-Identifier: MIT
// A file in memory with given contents, its offset at the start: a seekable standard input or
// output for conversions run in-process, in tests and benchmarks alike.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace reference {

class memory_file {
 public:
  explicit memory_file(std::string_view contents = {}) : fd_(::memfd_create("bitmaptext", 0)) {
    if (fd_ < 0) throw std::runtime_error("memfd_create failed");
    std::size_t done = 0;
    while (done < contents.size()) {
      const ssize_t n = ::write(fd_, contents.data() + done, contents.size() - done);
      if (n <= 0) throw std::runtime_error("cannot fill a memory file");
      done += static_cast<std::size_t>(n);
    }
    ::lseek(fd_, 0, SEEK_SET);
  }
  ~memory_file() { ::close(fd_); }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;

  int fd() const { return fd_; }
  // Everything the file holds, wherever its offset is.
  std::string contents() const { return contents_of(fd_); }
  static std::string contents_of(int fd) {
    std::string all(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size())) {
      throw std::runtime_error("cannot read a memory file back");
    }
    return all;
  }

 private:
  int fd_;
};

}  // namespace reference
