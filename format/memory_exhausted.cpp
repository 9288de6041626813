// SPDX-License-Identifier: MIT
// The programs' operator new: memory that runs out ends the program with one line,
// "name: memory exhausted", and status 1. Throwing std::bad_alloc is no way to say so, since
// the exception itself needs memory, and the C++ runtime's reserve for that may not exist
// when memory was short from the start: the program would abort instead. The nothrow forms
// end the program too; nothing in the programs asks for them.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "program.hpp"

namespace {

[[noreturn]] void memory_exhausted() {
  // Nothing here may allocate: the line is put together on the stack and written at once.
  const char* name = bitmaptext::program_name();
  const char rest[] = ": memory exhausted\n";
  char line[64];
  const std::size_t name_length = std::min<std::size_t>(std::strlen(name), 32);
  std::memcpy(line, name, name_length);
  std::memcpy(line + name_length, rest, sizeof rest - 1);
  const ssize_t ignored = ::write(STDERR_FILENO, line, name_length + sizeof rest - 1);
  (void)ignored;
  ::_exit(1);
}

void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr) memory_exhausted();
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
