// What the fuzz targets share: the buffer sizes an input chooses with its first byte, and the
// stop that turns any difference into a crash the fuzzer keeps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "conversion.hpp"
#include "reference.hpp"

namespace fuzz {

// Zero keeps the programs' own sizes; anything else makes reads and writes small, so that
// rows and lines break across buffer ends.
inline bitmaptext::io_sizes sizes_from(std::uint8_t choice) {
  if (choice == 0) return {};
  return {1U + choice % 37U, 1U + choice % 101U};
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

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
