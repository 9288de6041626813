// SPDX-License-Identifier: MIT
#include "conversion/mapped_input.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "io/io.hpp"

namespace bitmaptext {

mapped_input::mapped_input(int fd, std::size_t read_size) {
  if (map(fd)) return;
  std::size_t capacity = std::size_t{1} << 16;
  // Left uninitialized: the reads fill it.
  buffer_.reset(new std::uint8_t[capacity]);
  for (;;) {
    if (size_ == capacity) {
      std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[2 * capacity]);
      std::memcpy(grown.get(), buffer_.get(), size_);
      buffer_ = std::move(grown);
      capacity *= 2;
    }
    const read_result got =
        read_some(fd, buffer_.get() + size_, std::min(read_size, capacity - size_));
    size_ += got.bytes;
    error_ = got.error;
    if (got.error != 0 || got.bytes == 0) break;
  }
  data_ = buffer_.get();
}

mapped_input::~mapped_input() {
  if (mapped_ != nullptr) ::munmap(mapped_, mapped_size_);
}

// False where the input is no regular file, or cannot be mapped, to be read instead.
bool mapped_input::map(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  if (offset < 0 || status.st_size <= offset ||
      static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::size_t>::max()) {
    return false;
  }
  mapped_size_ = static_cast<std::size_t>(status.st_size);
  void* mapped = ::mmap(nullptr, mapped_size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return false;
  mapped_ = mapped;
  data_ = static_cast<const std::uint8_t*>(mapped) + offset;
  size_ = mapped_size_ - static_cast<std::size_t>(offset);
  // The input is used up, as a read to its end would leave it.
  ::lseek(fd, 0, SEEK_END);
  return true;
}

}  // namespace bitmaptext
