// SPDX-License-Identifier: MIT
// A program built as bitmap2txt and txt2bitmap are, with their operator new, that asks for
// more memory than any machine has: plainly with "plain", over-aligned with "aligned".
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <new>

#include "frame/program.hpp"

namespace {

struct alignas(256) aligned_block {
  char bytes[256];
};

// Kept where the compiler must assume someone reads them, so that the allocations stay.
void* volatile kept[4];
bool aligned = false;

bitmaptext::conversion_result allocate_too_much(int, int, const bitmaptext::io_options&) {
  // Half the address space, the most one object may take, and as often as it takes to run
  // out on 32 bits as on 64. Not a constant, which the compiler would refuse as a size.
  const volatile std::size_t half = static_cast<std::size_t>(-1) / 2 - (std::size_t{1} << 16);
  for (void* volatile& block : kept) {
    if (aligned) {
      block = new aligned_block[half / sizeof(aligned_block)];
    } else {
      block = new char[half];
    }
  }
  return {bitmaptext::failure::write(0)};  // not reached
}

}  // namespace

int main(int argc, char** argv) {
  aligned = argc > 1 && std::strcmp(argv[1], "aligned") == 0;
  return bitmaptext::run_filter("memory_probe", allocate_too_much, STDIN_FILENO, STDOUT_FILENO);
}
