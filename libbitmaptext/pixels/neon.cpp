// SPDX-License-Identifier: MIT
// 16 characters to a vector, on 64-bit ARM, where NEON is always there. A run's last bytes
// that do not fill the vectors are done again with those that end where the run ends, part
// of them a second time; the portable kernels take runs too short for them.
#include "format/pixel_chars.hpp"
#include "pixels/built_in.hpp"
#include "pixels/byte_lines.hpp"
#include "pixels/narrow_words.hpp"

#if BITMAPTEXT_NEON_KERNELS

#include <arm_neon.h>

#include <algorithm>

namespace bitmaptext {
namespace {

void neon_expand(const std::uint8_t* in, std::size_t count, char* out) {
  // Each table lookup spreads two of the eight bytes over eight lanes each; testing each
  // lane against its bit then picks "#" or ".".
  const uint8x16_t spread[4] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
      {2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3},
      {4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5},
      {6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7},
  };
  const uint8x16_t bit = {0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1};
  const uint8x16_t clear = vdupq_n_u8(static_cast<std::uint8_t>(clear_pixel));
  // "." less this is "#".
  const uint8x16_t to_set = vdupq_n_u8(static_cast<std::uint8_t>(clear_pixel - set_pixel));
  const auto expand_eight = [&](std::size_t i) {
    const uint8x8_t eight = vld1_u8(in + i);
    const uint8x16_t bytes = vcombine_u8(eight, eight);
    auto* o = reinterpret_cast<std::uint8_t*>(out + 8 * i);
    for (int part = 0; part < 4; ++part) {
      const uint8x16_t set = vtstq_u8(vqtbl1q_u8(bytes, spread[part]), bit);
      vst1q_u8(o + 16 * part, vsubq_u8(clear, vandq_u8(set, to_set)));
    }
  };
  if (count < 8) return portable_pixel_kernels.expand(in, count, out);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) expand_eight(i);
  if (i < count) expand_eight(count - 8);
}

bool neon_pack(const char* in, std::size_t count, std::uint8_t* out) {
  // Each character's low bit is moved to its place in the byte; pairwise additions of the
  // lanes then sum each group of eight, bits that never overlap, into its byte.
  const int8x16_t place = {7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};
  const uint8x16_t one = vdupq_n_u8(1);
  const uint8x16_t newline = vdupq_n_u8('\n');
  uint8x16_t newline_seen = vdupq_n_u8(0);
  const auto pack_eight = [&](std::size_t i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(in + 8 * i);
    uint8x16_t bits[4];
    for (int part = 0; part < 4; ++part) {
      const uint8x16_t chars = vld1q_u8(p + 16 * part);
      newline_seen = vorrq_u8(newline_seen, vceqq_u8(chars, newline));
      bits[part] = vshlq_u8(vandq_u8(chars, one), place);
    }
    const uint8x16_t pairs = vpaddq_u8(vpaddq_u8(bits[0], bits[1]), vpaddq_u8(bits[2], bits[3]));
    vst1_u8(out + i, vget_low_u8(vpaddq_u8(pairs, pairs)));
  };
  if (count < 8) return portable_pixel_kernels.pack(in, count, out);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) pack_eight(i);
  if (i < count) pack_eight(count - 8);
  return vmaxvq_u8(newline_seen) == 0;
}

std::size_t neon_count_newlines(const char* in, std::size_t count) {
  const uint8x16_t newline = vdupq_n_u8('\n');
  const auto* p = reinterpret_cast<const std::uint8_t*>(in);
  std::size_t total = 0, i = 0;
  while (count - i >= 16) {
    // Byte counters take 255 vectors before they could wrap.
    const std::size_t vectors = std::min<std::size_t>((count - i) / 16, 255);
    uint8x16_t counters = vdupq_n_u8(0);
    for (std::size_t v = 0; v < vectors; ++v, i += 16) {
      counters = vsubq_u8(counters, vceqq_u8(vld1q_u8(p + i), newline));
    }
    total += vaddlvq_u8(counters);
  }
  return total + portable_pixel_kernels.count_newlines(in + i, count - i);
}

bool neon_supported() {
  return true;  // part of every 64-bit ARM processor
}

}  // namespace

const pixel_kernels neon_pixel_kernels{"neon",
                                       neon_supported,
                                       neon_expand,
                                       neon_pack,
                                       neon_count_newlines,
                                       narrow::pack_rows<neon_count_newlines, neon_pack>,
                                       narrow::expand_rows,
                                       portable::read_byte_lines};

}  // namespace bitmaptext

#endif
