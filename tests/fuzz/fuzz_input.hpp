// What the fuzz targets share: the buffer sizes an input chooses with its first byte, and the
// stop that turns any difference into a crash the fuzzer keeps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "conversion.hpp"
#include "pixels.hpp"
#include "reference.hpp"

namespace fuzz {

// The input's first byte picks the read and write sizes: the programs' own, or small ones
// that make rows and lines break across buffer ends.
inline bitmaptext::io_sizes sizes_from(std::uint8_t choice) {
  const std::size_t read = choice & 0x0F, write = choice >> 4;
  // Zero (the programs' own size) or 1 to 15 bytes for reads; zero or 7 to 112 for writes.
  return {read, 7 * write};
}

// Inputs that announce more output than this are passed over, to keep each run short.
inline constexpr std::size_t output_limit = std::size_t{1} << 22;

inline void require_same(const char* what, const reference::outcome& expected,
                         const reference::outcome& actual) {
  if (expected.output == actual.output && expected.ok == actual.ok) return;
  std::fprintf(stderr, "%s differs: expected %zu bytes (ok %d), got %zu bytes (ok %d)\n", what,
               expected.output.size(), expected.ok, actual.output.size(), actual.ok);
  std::abort();
}

// Runs `conversion` once on the best pixel kernels and once on the portable ones, and stops
// unless both give what the plain form does.
template <class Conversion>
void require_every_implementation(const char* what, const reference::outcome& expected,
                                  Conversion&& conversion) {
  require_same(what, expected, conversion());
  bitmaptext::use_kernels(&bitmaptext::portable_kernels());
  require_same(what, expected, conversion());
  bitmaptext::use_kernels(nullptr);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
