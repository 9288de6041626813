// SPDX-License-Identifier: MIT
// Whole rows at a time. A kernel call costs more than the pixels of a narrow row, so rows up
// to narrow_row_bytes wide are shown and packed here a word at a time, the loop unrolled for
// the narrowest; wider rows go to the kernels one row each.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "pixels/built_in.hpp"
#include "pixels/pixels.hpp"
#include "pixels/portable_words.hpp"

namespace bitmaptext {
namespace {

using namespace portable;

constexpr std::size_t narrow_row_bytes = 16;

// Rows of `fixed` bytes, or of row_bytes where fixed is 0.
template <std::size_t fixed>
void expand_narrow(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows, char* out) {
  const std::size_t n = fixed ? fixed : row_bytes;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i = 0; i < n; ++i) expand_one(in[i], out + 8 * i);
    out[8 * n] = '\n';
    in += n;
    out += 8 * n + 1;
  }
}

bool whole_line(const char* chars, std::size_t width) {
  return chars[width] == '\n' && std::memchr(chars, '\n', width) == nullptr;
}

// Rows are packed in blocks of a few KiB, then checked: every line ends with a newline where
// it should, and the block holds no other. A block that holds a line of another shape is
// looked through again for where the whole lines end.
template <std::size_t fixed>
std::size_t pack_narrow(const char* in, std::size_t row_bytes, std::size_t rows,
                        std::uint8_t* out) {
  const std::size_t n = fixed ? fixed : row_bytes, stride = 8 * n + 1;
  const std::size_t block_rows = 16384 / stride;
  for (std::size_t done = 0; done < rows;) {
    const std::size_t block = std::min(rows - done, block_rows);
    const char* const start = in + done * stride;
    const char* chars = start;
    std::uint8_t* bytes = out + done * n;
    unsigned misplaced = 0;
#pragma GCC unroll 4
    for (std::size_t row = 0; row < block; ++row) {
      for (std::size_t i = 0; i < n; ++i) bytes[i] = gather_low_bits(load_word(chars + 8 * i));
      misplaced |= static_cast<unsigned char>(chars[8 * n] ^ '\n');
      chars += stride;
      bytes += n;
    }
    if (misplaced != 0 || active_kernels().count_newlines(start, block * stride) != block) {
      chars = start;
      for (std::size_t row = 0; row < block && whole_line(chars, 8 * n); ++row) {
        chars += stride;
        ++done;
      }
      return done;
    }
    done += block;
  }
  return rows;
}

std::size_t pack_wide(const char* in, std::size_t row_bytes, std::size_t rows, std::uint8_t* out) {
  const std::size_t width = 8 * row_bytes;
  for (std::size_t row = 0; row < rows; ++row) {
    if (!pack_bytes(in, row_bytes, out) || in[width] != '\n') return row;
    in += width + 1;
    out += row_bytes;
  }
  return rows;
}

// Calls `rows(width)` with the row width as a constant for the narrowest rows, so that the
// compiler unrolls their loops, and as the constant 0, for "row_bytes", for the others.
template <class Rows>
auto with_row_width(std::size_t row_bytes, Rows&& rows) {
  switch (row_bytes) {
    case 1:
      return rows(std::integral_constant<std::size_t, 1>{});
    case 2:
      return rows(std::integral_constant<std::size_t, 2>{});
    case 3:
      return rows(std::integral_constant<std::size_t, 3>{});
    case 4:
      return rows(std::integral_constant<std::size_t, 4>{});
    default:
      return rows(std::integral_constant<std::size_t, 0>{});
  }
}

}  // namespace

void expand_rows(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows, char* out) {
  if (row_bytes == 0) {
    std::memset(out, '\n', rows);
  } else if (row_bytes < narrow_row_bytes) {
    with_row_width(row_bytes, [&](auto fixed) {
      expand_narrow<decltype(fixed)::value>(in, row_bytes, rows, out);
    });
  } else {
    for (std::size_t row = 0; row < rows; ++row) {
      expand_bytes(in, row_bytes, out);
      out[8 * row_bytes] = '\n';
      in += row_bytes;
      out += 8 * row_bytes + 1;
    }
  }
}

std::size_t pack_rows(const char* in, std::size_t row_bytes, std::size_t rows, std::uint8_t* out) {
  if (row_bytes == 0) {
    return static_cast<std::size_t>(std::find_if(in, in + rows, [](char c) { return c != '\n'; }) -
                                    in);
  }
  if (row_bytes >= narrow_row_bytes) return pack_wide(in, row_bytes, rows, out);
  return with_row_width(row_bytes, [&](auto fixed) {
    return pack_narrow<decltype(fixed)::value>(in, row_bytes, rows, out);
  });
}

}  // namespace bitmaptext
