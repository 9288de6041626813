// SPDX-License-Identifier: MIT
// The programs' operator new: memory that runs out ends the program with one line,
// "name: memory exhausted", and the program's status for a failure (1 for the two filters,
// 2 for bitmaptext, which names it in name_program). Throwing std::bad_alloc is no way to say so,
// since the exception itself needs memory, and the C++ runtime's reserve for that may not exist
// when memory was short from the start: the program would abort instead. The nothrow and
// over-aligned forms end the program the same way; nothing in the programs asks for the
// nothrow ones.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "frame/report.hpp"

namespace {

void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr) bitmaptext::exit_memory_exhausted();
  return p;
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  // posix_memalign wants a multiple of sizeof(void*); an alignment below that is met anyway.
  const auto wanted = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
  void* p = nullptr;
  if (::posix_memalign(&p, wanted, size ? size : 1) != 0) bitmaptext::exit_memory_exhausted();
  return p;
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, alignment);
}

// Both kinds of memory come from malloc, so one free releases either.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
