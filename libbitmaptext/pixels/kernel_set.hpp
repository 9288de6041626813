// SPDX-License-Identifier: MIT
// One implementation of the pixel kernels, as the kernel table lists it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bitmaptext {

// The implementations of expand_bytes, pack_bytes and the newline count that pack_rows
// checks lines with, so that tests, benchmarks and fuzz targets can compare them.
struct pixel_kernels {
  const char* name;
  // Whether this processor has what the kernels need.
  bool (*supported)();
  void (*expand)(const std::uint8_t* in, std::size_t count, char* out);
  bool (*pack)(const char* in, std::size_t count, std::uint8_t* out);
  std::size_t (*count_newlines)(const char* in, std::size_t count);
};

}  // namespace bitmaptext
