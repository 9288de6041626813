// SPDX-License-Identifier: MIT
// Eight characters as one 64-bit word, in either byte order: the building blocks of the
// portable kernels and of the paths for narrow rows.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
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

// Nonzero when one of the eight characters is c (the classic test for a zero byte, after
// turning c into zeros).
inline std::uint64_t char_in(std::uint64_t chars, char c) {
  const std::uint64_t zero_at_c = chars ^ (static_cast<unsigned char>(c) * low_bits);
  return (zero_at_c - low_bits) & ~zero_at_c & (0x80 * low_bits);
}
inline std::uint64_t newline_in(std::uint64_t chars) {
  return char_in(chars, '\n');
}

// The high bit of each of the eight characters that is c, and no other bit: exact, unlike
// char_in, so that the first can be found.
inline std::uint64_t chars_equal_to(std::uint64_t chars, char c) {
  constexpr std::uint64_t low_seven = 0x7F * low_bits;
  const std::uint64_t zero_at_c = chars ^ (static_cast<unsigned char>(c) * low_bits);
  return ~(((zero_at_c & low_seven) + low_seven) | zero_at_c | low_seven);
}
// Which of the eight characters holds the first high bit of a nonzero mark, counted in the
// order of memory.
inline unsigned first_marked(std::uint64_t marks) {
  return static_cast<unsigned>(little_endian ? std::countr_zero(marks) : std::countl_zero(marks)) /
         8;
}
// Whether the n characters at a and b are the same, read eight at a time: up to seven more
// may be read after each.
inline bool same_chars(const char* a, const char* b, std::size_t n) {
  for (; n >= 8; n -= 8, a += 8, b += 8) {
    if (load_word(a) != load_word(b)) return false;
  }
  if (n == 0) return true;
  const std::uint64_t all = ~std::uint64_t{0};
  const std::uint64_t first_n = little_endian ? all >> (64 - 8 * n) : all << (64 - 8 * n);
  return ((load_word(a) ^ load_word(b)) & first_n) == 0;
}

// The decimal that eight characters start with: how many digits lead them (8 where more may
// follow), and their value. The characters are taken first lowest, whatever the byte order:
// each step then combines neighbours, pairs, and pairs of pairs (Lemire's method).
struct leading_decimal {
  unsigned digits = 0;
  std::uint64_t value = 0;
};
inline leading_decimal read_leading_decimal(const char* chars) {
  std::uint64_t word = load_word(chars);
  if constexpr (!little_endian) word = __builtin_bswap64(word);
  const std::uint64_t less_zero = word - '0' * low_bits;
  // A character below '0' borrows into its top bit, one above '9' carries into it; the
  // first such is found exactly, as no digit before it borrows or carries.
  const std::uint64_t not_digit = (less_zero | (less_zero + 0x76 * low_bits)) & (0x80 * low_bits);
  const unsigned digits =
      not_digit == 0 ? 8 : static_cast<unsigned>(std::countr_zero(not_digit)) / 8;
  if (digits == 0) return {};
  // The digits' values at the top, zeros below them as leading zeros.
  std::uint64_t v = less_zero << (8 * (8 - digits));
  v = (v * 10) + (v >> 8);
  constexpr std::uint64_t pairs = 0x000000FF000000FFULL;
  v = (((v & pairs) * 0x000F424000000064ULL) + (((v >> 16) & pairs) * 0x0000271000000001ULL)) >> 32;
  return {digits, v};
}

// Eight characters as the word that loading them gives.
constexpr std::uint64_t word_of(const char (&chars)[9]) {
  std::array<char, 8> eight{};
  for (std::size_t i = 0; i < 8; ++i) eight[i] = chars[i];
  return std::bit_cast<std::uint64_t>(eight);
}

// Two words in one vector, with GCC and Clang's vector extensions: SIMD registers where the
// processor has them, plain code where it has none.
typedef std::uint64_t words2 __attribute__((vector_size(16)));
// The same 16 bytes as characters, to compare them one by one.
typedef signed char chars16 __attribute__((vector_size(16)));

// The low bits of eight words of characters, gathered into one word: character k's byte holds
// the bit of word j as bit 7 - j. Packing then only has to turn that 8 x 8 bit matrix over, so
// that byte j holds word j's characters with character 0 as bit 7. In the order of the bytes
// in memory the turn is a flip about the anti-diagonal when the processor is little-endian and
// about the diagonal when it is big-endian; three delta swaps do either (Hacker's Delight,
// 7-3). The word is taken by reference: a vector passed by value would change the calling
// convention on processors without vector registers.
template <typename word>
void flip_bit_matrix(word& x) {
  word t;
  if constexpr (little_endian) {
    t = x ^ (x << 36);
    x ^= (t ^ (x >> 36)) & 0xf0f0f0f00f0f0f0fULL;
    t = (x ^ (x << 18)) & 0xcccc0000cccc0000ULL;
    x ^= t ^ (t >> 18);
    t = (x ^ (x << 9)) & 0xaa00aa00aa00aa00ULL;
    x ^= t ^ (t >> 9);
  } else {
    t = (x ^ (x << 28)) & 0x0f0f0f0f00000000ULL;
    x ^= t ^ (t >> 28);
    t = (x ^ (x << 14)) & 0x3333000033330000ULL;
    x ^= t ^ (t >> 14);
    t = (x ^ (x << 7)) & 0x5500550055005500ULL;
    x ^= t ^ (t >> 7);
  }
}

// Sixteen bytes from the sixteen words of characters at word_at(0) to word_at(15), eight in
// each half of a vector: three operations a word and one flip for eight, against a
// multiplication for each (measured: 19 GB/s against 12). Newlines among the characters are
// noted in newline_seen, a compare for each pair of words.
template <class WordAt>
void pack_sixteen_words(WordAt&& word_at, std::uint8_t* out, chars16& newline_seen) {
  words2 gathered{};
  for (unsigned j = 0; j < 8; ++j) {
    std::uint64_t first_half;
    std::uint64_t second_half;
    std::memcpy(&first_half, word_at(j), 8);
    std::memcpy(&second_half, word_at(8 + j), 8);
    const words2 pair = {first_half, second_half};
    chars16 chars;
    std::memcpy(&chars, &pair, 16);
    newline_seen |= chars == '\n';
    gathered |= (pair & low_bits) << (7 - j);
  }
  flip_bit_matrix(gathered);
  std::memcpy(out, &gathered, 16);
}

// Whether newline_seen, as pack_sixteen_words leaves it, saw a newline.
inline bool any_newline(const chars16& newline_seen) {
  std::uint64_t seen[2];
  std::memcpy(seen, &newline_seen, 16);
  return (seen[0] | seen[1]) != 0;
}

}  // namespace bitmaptext::portable
