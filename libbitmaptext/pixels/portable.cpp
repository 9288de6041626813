// SPDX-License-Identifier: MIT
#include <cstring>

#include "pixels/built_in.hpp"
#include "pixels/narrow_words.hpp"
#include "pixels/portable_words.hpp"

namespace bitmaptext {
namespace {

using namespace portable;

// Two words in one vector, with GCC and Clang's vector extensions: SIMD registers where the
// processor has them, plain code where it has none.
typedef std::uint64_t words2 __attribute__((vector_size(16)));
// The same 16 bytes as characters, to compare them one by one.
typedef signed char chars16 __attribute__((vector_size(16)));

void portable_expand(const std::uint8_t* in, std::size_t count, char* out) {
  // Eight bytes are loaded at once and taken apart in registers, which leaves the table
  // lookups and the stores as the only memory traffic; two bytes' characters are stored at
  // once, as a vector where the processor has them (measured: 29 GB/s against 27).
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, in + i, 8);
    for (unsigned k = 0; k < 8; k += 2) {
      const words2 pair = {expand_table[static_cast<std::uint8_t>(eight >> char_shift(k))],
                           expand_table[static_cast<std::uint8_t>(eight >> char_shift(k + 1))]};
      std::memcpy(out + 8 * (i + k), &pair, 16);
    }
  }
  for (; i < count; ++i) expand_one(in[i], out + 8 * i);
}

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

bool portable_pack(const char* in, std::size_t count, std::uint8_t* out) {
  // Sixteen bytes at a time, eight in each half of a vector: three operations a word and
  // one flip for eight, against a multiplication for each (measured: 19 GB/s against 12).
  // Newlines are looked for in the same pass, a compare for each pair of words: as fast as
  // the C library's memchr before the packing where the text is in L1 or L2 cache, and
  // nearly twice as fast from L3, which memchr then reads a second time.
  chars16 newline_seen{};
  const auto pack_sixteen = [&](std::size_t i) {
    words2 low_bits{};
    for (unsigned j = 0; j < 8; ++j) {
      std::uint64_t first_half;
      std::uint64_t second_half;
      std::memcpy(&first_half, in + 8 * (i + j), 8);
      std::memcpy(&second_half, in + 8 * (i + 8 + j), 8);
      const words2 pair = {first_half, second_half};
      chars16 chars;
      std::memcpy(&chars, &pair, 16);
      newline_seen |= chars == '\n';
      low_bits |= (pair & 0x0101010101010101ULL) << (7 - j);
    }
    flip_bit_matrix(low_bits);
    std::memcpy(out + i, &low_bits, 16);
  };
  // A few words are taken one at a time; more, and the last of a longer run, by the block
  // that ends where the run ends, part of it a second time.
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) pack_sixteen(i);
  if (count - i > 4 && count >= 16) {
    pack_sixteen(count - 16);
    i = count;
  }
  std::uint64_t newline_in_words = 0;
  for (; i < count; ++i) {
    const std::uint64_t word = load_word(in + 8 * i);
    newline_in_words |= newline_in(word);
    out[i] = gather_low_bits(word);
  }
  std::uint64_t seen[2];
  std::memcpy(seen, &newline_seen, 16);
  return (seen[0] | seen[1] | newline_in_words) == 0;
}

// Newlines counted in byte counters, 255 blocks of 16 at most before they are added up: the
// compiler turns the inner loop into vector compares on any processor with vectors (about
// 40 GB/s with SSE2), where a plain count goes a byte at a time.
std::size_t portable_count_newlines(const char* in, std::size_t count) {
  constexpr std::size_t lanes = 16, most = 255 * lanes;
  std::size_t total = 0;
  while (count >= lanes) {
    const std::size_t part = (count < most ? count : most) / lanes * lanes;
    unsigned char counters[lanes] = {};
    for (std::size_t i = 0; i < part; i += lanes) {
      for (std::size_t k = 0; k < lanes; ++k) {
        counters[k] = static_cast<unsigned char>(counters[k] + (in[i + k] == '\n'));
      }
    }
    for (const unsigned char counter : counters) total += counter;
    in += part;
    count -= part;
  }
  for (std::size_t i = 0; i < count; ++i) total += in[i] == '\n';
  return total;
}

bool always() {
  return true;
}

}  // namespace

const pixel_kernels portable_pixel_kernels{
    "portable",
    always,
    portable_expand,
    portable_pack,
    portable_count_newlines,
    narrow::pack_rows<portable_count_newlines, portable_pack>};

}  // namespace bitmaptext
