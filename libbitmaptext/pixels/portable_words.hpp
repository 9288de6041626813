// SPDX-License-Identifier: MIT
// Eight characters as one 64-bit word, in either byte order: the building blocks of the
// portable kernels and of the paths for narrow rows.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "format/pixel_chars.hpp"

namespace bitmaptext::portable {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "eight characters are read and written as one word, in either byte order");
inline constexpr bool little_endian = std::endian::native == std::endian::little;

// Where character k of eight sits in a word that is loaded from or stored to memory.
constexpr unsigned char_shift(unsigned k) {
  return little_endian ? 8 * k : 8 * (7 - k);
}

// Byte value to its eight characters, laid out so that one store writes them.
constexpr std::array<std::uint64_t, 256> make_expand_table() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint64_t chars = 0;
    for (unsigned k = 0; k < 8; ++k) {
      const bool set = (byte >> (7 - k)) & 1U;
      chars |= std::uint64_t{static_cast<unsigned char>(set ? set_pixel : clear_pixel)}
               << char_shift(k);
    }
    table[byte] = chars;
  }
  return table;
}
inline constexpr auto expand_table = make_expand_table();

inline void expand_one(std::uint8_t byte, char* out) {
  std::memcpy(out, &expand_table[byte], 8);
}

inline std::uint64_t load_word(const char* chars) {
  std::uint64_t word;
  std::memcpy(&word, chars, 8);
  return word;
}

inline constexpr std::uint64_t low_bits = 0x0101010101010101ULL;

// Multiplying the eight low bits by this moves the bit of character k to bit 63 - k and
// nothing else there: every partial product lands on a bit of its own, so nothing carries.
// Character k's bit starts at char_shift(k); each byte order has its own factor.
inline constexpr std::uint64_t gather_factor =
    little_endian ? 0x8040201008040201ULL : 0x0102040810204080ULL;

// Keeps the low bit of each of eight characters and gathers them into one byte, character 0
// becoming bit 7.
inline std::uint8_t gather_low_bits(std::uint64_t chars) {
  return static_cast<std::uint8_t>(((chars & low_bits) * gather_factor) >> 56);
}

// Nonzero when one of the eight characters is a newline (the classic test for a zero byte,
// after turning newlines into zeros).
inline std::uint64_t newline_in(std::uint64_t chars) {
  const std::uint64_t zero_at_newline = chars ^ ('\n' * low_bits);
  return (zero_at_newline - low_bits) & ~zero_at_newline & (0x80 * low_bits);
}

}  // namespace bitmaptext::portable
