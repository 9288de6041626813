// SPDX-License-Identifier: MIT
#include <cstring>

#include "pixels/built_in.hpp"
#include "pixels/byte_lines.hpp"
#include "pixels/narrow_words.hpp"
#include "pixels/portable_words.hpp"

namespace bitmaptext {
namespace {

using namespace portable;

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

bool portable_pack(const char* in, std::size_t count, std::uint8_t* out) {
  // Sixteen bytes at a time. Newlines are looked for in the same pass: as fast as the C
  // library's memchr before the packing where the text is in L1 or L2 cache, and nearly
  // twice as fast from L3, which memchr then reads a second time.
  chars16 newline_seen{};
  const auto pack_sixteen = [&](std::size_t i) {
    pack_sixteen_words([&](unsigned k) { return in + 8 * (i + k); }, out + i, newline_seen);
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
  return !any_newline(newline_seen) && newline_in_words == 0;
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
    narrow::pack_rows<portable_count_newlines, portable_pack>,
    narrow::expand_rows,
    portable::read_byte_lines};

}  // namespace bitmaptext
