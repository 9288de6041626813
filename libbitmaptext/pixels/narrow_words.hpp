// SPDX-License-Identifier: MIT
// Runs of narrow lines packed without a vector path of their own, in plain C++, for the
// kernels that have none: a kernel call costs more than the pixels of a narrow row, so rows of
// up to 15 bytes are packed 16 lines at a time by the portable pack's 16-byte block, and the
// last lines and a group that holds a line of another shape a word at a time; rows of 16 to
// 31 bytes take one call of the kernel's pack each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pixels/portable_words.hpp"

namespace bitmaptext::narrow {

// Rows narrower than this are packed a word at a time.
inline constexpr std::size_t word_row_bytes = 16;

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

inline bool whole_line(const char* chars, std::size_t width) {
  return chars[width] == '\n' && std::memchr(chars, '\n', width) == nullptr;
}

using count_function = std::size_t (*)(const char* in, std::size_t count);
using pack_function = bool (*)(const char* in, std::size_t count, std::uint8_t* out);

// Rows of `fixed` bytes, or of row_bytes where fixed is 0, are packed in blocks of a few KiB,
// then checked: every line ends with a newline where it should, and the block holds no other.
// A block that holds a line of another shape is looked through again for where the whole
// lines end.
template <std::size_t fixed, count_function count_newlines>
std::size_t pack_words(const char* in, std::size_t row_bytes, std::size_t rows, std::uint8_t* out) {
  using portable::gather_low_bits;
  using portable::load_word;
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
    if (misplaced != 0 || count_newlines(start, block * stride) != block) {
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

// Rows of `fixed` bytes, or of row_bytes where fixed is 0, 16 lines at a time: the group's
// 16 x n bytes are packed 16 at a time, each from the words of characters it is made of
// wherever they lie in the lines, and checked for newlines as they are; each line's last
// character is looked at on its own. A group that holds a line of another shape, and the
// last lines, go to the word-at-a-time path.
template <std::size_t fixed, count_function count_newlines>
std::size_t pack_groups(const char* in, std::size_t row_bytes, std::size_t rows,
                        std::uint8_t* out) {
  using namespace portable;
  const std::size_t n = fixed ? fixed : row_bytes, stride = 8 * n + 1;
  // Where the characters of each of a group's bytes begin.
  std::size_t word_at[16 * (word_row_bytes - 1)];
  for (std::size_t b = 0; b < 16 * n; ++b) word_at[b] = b / n * stride + 8 * (b % n);
  std::size_t done = 0;
  for (; done + 16 <= rows; done += 16) {
    const char* const group = in + done * stride;
    unsigned misplaced = 0;
    for (std::size_t line = 0; line < 16; ++line) {
      misplaced |= static_cast<unsigned char>(group[line * stride + 8 * n] ^ '\n');
    }
    chars16 newline_seen{};
    for (std::size_t b = 0; b < 16 * n; b += 16) {
      pack_sixteen_words([&](unsigned k) { return group + word_at[b + k]; }, out + done * n + b,
                         newline_seen);
    }
    if (misplaced != 0 || any_newline(newline_seen)) break;
  }
  return done + pack_words<fixed, count_newlines>(in + done * stride, row_bytes, rows - done,
                                                  out + done * n);
}

// One call of `pack` a row, which checks the row's characters for newlines as it packs them.
template <pack_function pack>
std::size_t pack_each(const char* in, std::size_t row_bytes, std::size_t rows, std::uint8_t* out) {
  const std::size_t width = 8 * row_bytes;
  for (std::size_t row = 0; row < rows; ++row) {
    if (!pack(in, row_bytes, out) || in[width] != '\n') return row;
    in += width + 1;
    out += row_bytes;
  }
  return rows;
}

// Rows of `fixed` bytes, or of row_bytes where fixed is 0, shown a byte at a time from the
// portable table, each row's line and its newline; the loops unrolled for the narrowest.
template <std::size_t fixed>
void expand_each(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows, char* out) {
  const std::size_t n = fixed ? fixed : row_bytes;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i = 0; i < n; ++i) portable::expand_one(in[i], out + 8 * i);
    out[8 * n] = '\n';
    in += n;
    out += 8 * n + 1;
  }
}

// The portable path for showing narrow rows, of 1 to word_row_bytes - 1 bytes.
inline void expand_rows(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows,
                        char* out) {
  with_row_width(row_bytes, [&](auto fixed) {
    expand_each<decltype(fixed)::value>(in, row_bytes, rows, out);
  });
}

// A kernel's path for narrow rows, from its newline count and its pack.
template <count_function count_newlines, pack_function pack>
std::size_t pack_rows(const char* in, std::size_t row_bytes, std::size_t rows, std::uint8_t* out) {
  if (row_bytes >= word_row_bytes) return pack_each<pack>(in, row_bytes, rows, out);
  return with_row_width(row_bytes, [&](auto fixed) {
    return pack_groups<decltype(fixed)::value, count_newlines>(in, row_bytes, rows, out);
  });
}

}  // namespace bitmaptext::narrow
