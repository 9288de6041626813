// SPDX-License-Identifier: MIT
#include "io/whole_input.hpp"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>

namespace bitmaptext {
namespace {

// The first reads' room: as much as a pipe holds unless it is grown.
constexpr std::size_t first_capacity = std::size_t{1} << 16;

}  // namespace

// On Linux the memory comes straight from the system, and growing it moves its pages to a
// larger range instead of copying them; a page is taken only when it is first written.
// Elsewhere it comes from realloc.
bool whole_input::grow(std::size_t capacity) {
#if defined(__linux__) && defined(MREMAP_MAYMOVE)
  void* p = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return false;
#else
  void* p = std::realloc(data_, capacity);
  if (p == nullptr) return false;
#endif
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  return true;
}

whole_input::~whole_input() {
  if (data_ == nullptr) return;
#if defined(__linux__) && defined(MREMAP_MAYMOVE)
  ::munmap(data_, capacity_);
#else
  std::free(data_);
#endif
}

read_result whole_input::read_more() {
  if (size_ == capacity_) {
    const std::size_t grown = capacity_ == 0 ? first_capacity : 2 * capacity_;
    if (grown <= capacity_ || !grow(grown)) return {0, ENOMEM};  // a size_t counts no further
    if (grown == 2 * first_capacity && larger_) larger_();
  }
  const read_result got = read_some(fd_, data_ + size_, capacity_ - size_, read_call_);
  size_ += got.bytes;
  return got;
}

int whole_input::read_all() {
  for (;;) {
    const read_result got = read_more();
    if (got.error != 0 || got.bytes == 0) return got.error;
  }
}

}  // namespace bitmaptext
