// SPDX-License-Identifier: MIT
// The AVX2 kernels, with a vector path for runs of lines of 1 to 3 bytes, narrower than a
// vector: where the newlines of a run of full-width lines fall is known, so one compare checks
// them, and BMI2's pext drops them from the low bits of the characters. Chosen only where the
// processor has BMI2 and runs pext fast (pixels/cpu_family.hpp); wider rows take the AVX2
// kernels' own path, a line at a time.
#include "format/pixel_chars.hpp"
#include "pixels/avx2.hpp"
#include "pixels/built_in.hpp"
#include "pixels/cpu_family.hpp"
#include "pixels/narrow_words.hpp"

#if BITMAPTEXT_AVX2_BMI2_KERNELS

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace bitmaptext {
namespace {

// Bit k of each byte to bit 7 - k: the extraction gathers a row's pixels with its first
// character as bit 0 of each byte, and the stream wants it as bit 7.
__attribute__((target("avx2"))) inline __m256i reverse_bits(__m256i v) {
  const __m256i reversed_nibble =
      _mm256_setr_epi8(0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15, 0, 8, 4, 12, 2, 10, 6,
                       14, 1, 9, 5, 13, 3, 11, 7, 15);
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(v, low_nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), low_nibble);
  return _mm256_or_si256(_mm256_slli_epi16(_mm256_shuffle_epi8(reversed_nibble, low), 4),
                         _mm256_shuffle_epi8(reversed_nibble, high));
}

__attribute__((target("avx2"))) void reverse_bits(std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    auto* at = reinterpret_cast<__m256i*>(bytes + i);
    _mm256_storeu_si256(at, reverse_bits(_mm256_loadu_si256(at)));
  }
  if (i == count) return;
  alignas(32) std::uint8_t last[32] = {};
  std::memcpy(last, bytes + i, count - i);
  auto* at = reinterpret_cast<__m256i*>(last);
  _mm256_store_si256(at, reverse_bits(_mm256_load_si256(at)));
  std::memcpy(bytes + i, last, count - i);
}

// Runs of lines of 1 to 3 bytes, 32 lines at a time: stride vectors of 32 characters, whose
// newlines lie at places known when this is compiled. One compare checks each vector's
// newlines, and pext gathers the low bits of its other characters; where each vector's pixels
// go among the group's 32 x row_bytes output bytes is known too.
template <std::size_t row_bytes>
struct line_group {
  static constexpr std::size_t stride = 8 * row_bytes + 1, vectors = stride, words = 4 * row_bytes;

  static constexpr std::uint32_t newlines(std::size_t v) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < 32; ++i) {
      if ((32 * v + i) % stride == stride - 1) mask |= std::uint32_t{1} << i;
    }
    return mask;
  }
  // Where vector v's first pixel goes among the group's output bits: every character before
  // it but the newlines.
  static constexpr std::size_t first_bit(std::size_t v) { return 32 * v - 32 * v / stride; }
  // The group's newlines as vectors of 0xFF where one lies, to compare with.
  static constexpr auto newline_bytes = [] {
    std::array<std::uint8_t, 32 * stride> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i % stride == stride - 1 ? 0xFF : 0;
    return bytes;
  }();
};

// Where there are 64-bit registers, a group's vectors go two at a time, with one 64-bit
// extraction for both: 5 to 10 per cent faster than one at a time.
#if defined(__x86_64__)
inline constexpr std::size_t vectors_a_piece = 2;
#else
inline constexpr std::size_t vectors_a_piece = 1;
#endif

// Vectors v to v + n - 1 of a group, n being 1 or vectors_a_piece.
template <std::size_t row_bytes, std::size_t v, std::size_t n>
__attribute__((target("avx2,bmi2"), always_inline)) inline void pack_piece(const char* in,
                                                                           std::uint64_t* words,
                                                                           __m256i& misplaced) {
  using group = line_group<row_bytes>;
  constexpr std::uint64_t newlines =
      group::newlines(v) | (n == 2 ? std::uint64_t{group::newlines(v + 1)} << 32 : 0);
  constexpr std::size_t bit = group::first_bit(v), word = bit / 64, shift = bit % 64;
  constexpr std::size_t pixels_here = group::first_bit(v + n) - bit;
  std::uint64_t low_bits = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char* const at = in + 32 * (v + k);
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i expected;
    std::memcpy(&expected, group::newline_bytes.data() + 32 * (v + k), 32);
    misplaced = _mm256_or_si256(
        misplaced, _mm256_xor_si256(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\n')), expected));
    low_bits |=
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi64(chars, 7)))}
        << (32 * k);
  }
  std::uint64_t pixels;
  if constexpr (n == 1) {
    pixels = _pext_u32(static_cast<std::uint32_t>(low_bits), ~static_cast<std::uint32_t>(newlines));
  } else {
#if defined(__x86_64__)
    pixels = _pext_u64(low_bits, ~newlines);
#endif
  }
  words[word] |= pixels << shift;
  if constexpr (shift + pixels_here > 64) words[word + 1] |= pixels >> (64 - shift);
}

template <std::size_t row_bytes, std::size_t... p>
__attribute__((target("avx2,bmi2"), always_inline)) inline void pack_pieces(
    const char* in, std::uint64_t* words, __m256i& misplaced, std::index_sequence<p...>) {
  (pack_piece<row_bytes, vectors_a_piece * p, vectors_a_piece>(in, words, misplaced), ...);
}

// A group's vectors are an odd number: the last goes on its own.
template <std::size_t row_bytes>
__attribute__((target("avx2,bmi2"), always_inline)) inline void pack_group(const char* in,
                                                                           std::uint64_t* words,
                                                                           __m256i& misplaced) {
  constexpr std::size_t vectors = line_group<row_bytes>::vectors;
  pack_pieces<row_bytes>(in, words, misplaced,
                         std::make_index_sequence<(vectors - 1) / vectors_a_piece>{});
  pack_piece<row_bytes, vectors - 1, 1>(in, words, misplaced);
}

template <std::size_t row_bytes>
__attribute__((target("avx2,bmi2"))) std::size_t pack_groups(const char* in, std::size_t rows,
                                                             std::uint8_t* out) {
  using group = line_group<row_bytes>;
  // Groups are stored as they are packed and their bits put in order a few KiB at a time:
  // loaded straight after the stores of their words, the vectors would wait for them.
  std::size_t done = 0, in_order = 0;
  bool whole = true;
  while (whole && done + 32 <= rows) {
    const std::size_t block_end = std::min(rows, done + 4096);
    for (; done + 32 <= block_end; done += 32) {
      std::uint64_t words[group::words] = {};
      __m256i misplaced = _mm256_setzero_si256();
      pack_group<row_bytes>(in + done * group::stride, words, misplaced);
      if (!_mm256_testz_si256(misplaced, misplaced)) {
        whole = false;
        break;
      }
      // Word by word: copied as vectors, the words would wait for their stores to the stack.
      for (std::size_t i = 0; i < group::words; ++i) {
        std::memcpy(out + done * row_bytes + 8 * i, &words[i], 8);
      }
    }
    reverse_bits(out + in_order * row_bytes, (done - in_order) * row_bytes);
    in_order = done;
  }
  return done + avx2::pack_narrow_rows(in + done * group::stride, row_bytes, rows - done,
                                       out + done * row_bytes);
}

std::size_t pack_narrow_rows(const char* in, std::size_t row_bytes, std::size_t rows,
                             std::uint8_t* out) {
  switch (row_bytes) {
    case 1:
      return pack_groups<1>(in, rows, out);
    case 2:
      return pack_groups<2>(in, rows, out);
    case 3:
      return pack_groups<3>(in, rows, out);
    default:
      return avx2::pack_narrow_rows(in, row_bytes, rows, out);
  }
}

bool supported() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("bmi2")) return false;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return false;
  char vendor[12];
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return pext_is_fast(std::string_view(vendor, sizeof vendor), cpu_family(eax));
}

}  // namespace

const pixel_kernels avx2_bmi2_pixel_kernels{"avx2_bmi2",
                                            supported,
                                            avx2::expand,
                                            avx2::pack,
                                            avx2::count_newlines,
                                            pack_narrow_rows,
                                            avx2::expand_narrow_rows,
                                            avx2::read_byte_lines};

}  // namespace bitmaptext

#endif
