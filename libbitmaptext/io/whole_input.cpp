// SPDX-License-Identifier: MIT
#include "io/whole_input.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "io/io.hpp"

namespace bitmaptext {
namespace {

// A pipe's first reads; the memory then doubles.
constexpr std::size_t first_capacity = std::size_t{1} << 16;

// Every page of a large input costs a fault when it is first written; pages of 2 MiB, where
// the system has them, take one fault for 512 of the usual ones.
void ask_for_large_pages(char* p, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
  const auto start = (reinterpret_cast<std::uintptr_t>(p) + large_page - 1) & ~(large_page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(large_page - 1);
  // A hint: a system without such pages, or that refuses, reads into the usual ones.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the pages of this very allocation
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)p, (void)size;
#endif
}

}  // namespace

int whole_input::read_from(int fd, read_function read_call) {
  std::size_t wanted = first_capacity;
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const auto left = static_cast<std::uint64_t>(status.st_size - (at > 0 ? at : 0));
    // One byte more than the file holds, so that the read which finds its end needs no room.
    if (at >= 0 && at <= status.st_size && left < std::numeric_limits<std::size_t>::max()) {
      wanted = static_cast<std::size_t>(left) + 1;
    }
  }
  for (;;) {
    if (size_ == capacity_) {
      const std::size_t grown = capacity_ == 0 ? wanted : 2 * capacity_;
      if (grown <= capacity_) return ENOMEM;  // past what a size_t can count
      char* p = static_cast<char*>(std::realloc(data_.get(), grown));
      if (p == nullptr) return ENOMEM;
      (void)data_.release();
      data_.reset(p);
      capacity_ = grown;
      ask_for_large_pages(p, grown);
    }
    const read_result got = read_some(fd, data_.get() + size_, capacity_ - size_, read_call);
    if (got.error != 0) return got.error;
    if (got.bytes == 0) return 0;
    size_ += got.bytes;
  }
}

}  // namespace bitmaptext
