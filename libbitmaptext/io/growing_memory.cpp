// SPDX-License-Identifier: MIT
#include "io/growing_memory.hpp"

#include <sys/mman.h>

#include <cstdlib>

namespace bitmaptext {

#if defined(__linux__) && defined(MREMAP_MAYMOVE)

bool growing_memory::grow(std::size_t capacity) {
  // The first call has no mapping to enlarge, so it makes one. Later calls may move it, so
  // pointers taken from data() earlier must be fetched again.
  void* p = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  return true;
}

growing_memory::~growing_memory() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

#else

bool growing_memory::grow(std::size_t capacity) {
  // Kept apart from data_ until checked, since a failed realloc leaves the old block allocated and
  // still owned here.
  void* p = std::realloc(data_, capacity);
  if (p == nullptr) return false;
  data_ = static_cast<char*>(p);
  capacity_ = capacity;
  return true;
}

growing_memory::~growing_memory() {
  std::free(data_);
}

#endif

}  // namespace bitmaptext
