// SPDX-License-Identifier: MIT
// One implementation of the pixel kernels, as the kernel table lists it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bitmaptext {

// Rows narrower than this many bytes are packed by an implementation's own path for runs of
// narrow lines; wider ones a row at a time by its pack.
inline constexpr std::size_t narrow_row_limit = 32;
// Rows narrower than this many bytes are shown by an implementation's own path for narrow
// rows; wider ones a row at a time by its expand.
inline constexpr std::size_t narrow_expand_limit = 16;

// The implementations of expand_bytes, pack_bytes, the newline count, the paths of pack_rows
// and expand_rows for narrow rows, and the reader of C source's lines of one byte: the tests
// hold each of them to the plain rules, and the benchmarks and fuzz targets run whole
// conversions on each implementation.
struct pixel_kernels {
  const char* name;
  // Whether this processor has what the kernels need.
  bool (*supported)();
  void (*expand)(const std::uint8_t* in, std::size_t count, char* out);
  bool (*pack)(const char* in, std::size_t count, std::uint8_t* out);
  std::size_t (*count_newlines)(const char* in, std::size_t count);
  // pack_rows (pixels.hpp) for rows of 1 to narrow_row_limit - 1 bytes.
  std::size_t (*pack_narrow_rows)(const char* in, std::size_t row_bytes, std::size_t rows,
                                  std::uint8_t* out);
  // expand_rows (pixels.hpp) for rows of 1 to narrow_expand_limit - 1 bytes.
  void (*expand_narrow_rows)(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows,
                             char* out);
  // The leading lines of C source for one-byte rows (pixels/byte_lines.hpp) in count
  // characters, at most room of them: their bytes to out, and how many.
  std::size_t (*read_byte_lines)(const char* in, std::size_t count, std::uint8_t* out,
                                 std::size_t room);
};

}  // namespace bitmaptext
