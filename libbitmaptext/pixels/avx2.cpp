// SPDX-License-Identifier: MIT
// 32 characters to a vector. Compiled for every x86 processor, 32 or 64 bits. The list of
// kernels asks avx2::supported() once, before main, and calls these only where it said yes;
// tests ask it before they run them. The portable kernels take runs too short for a vector.
#include "pixels/avx2.hpp"

#include "format/pixel_chars.hpp"
#include "pixels/built_in.hpp"
#include "pixels/byte_lines.hpp"
#include "pixels/narrow_words.hpp"

#if BITMAPTEXT_AVX2_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace bitmaptext {
namespace avx2 {
namespace {

// Eight bytes to their 64 characters. Lane 0 shows bytes 0 and 1, lane 1 bytes 2 and 3;
// each byte fills eight positions, and the second vector does the same for bytes 4 to 7.
__attribute__((target("avx2"))) inline void expand_eight(const std::uint8_t* in, char* out) {
  const __m256i spread_low = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                              2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i spread_high = _mm256_add_epi8(spread_low, _mm256_set1_epi8(4));
  const __m256i bit = _mm256_set1_epi64x(0x0102040810204080LL);
  // A bit that is set leaves a non-zero byte; min with 1 makes it 1, which then picks "#".
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i chars =
      _mm256_setr_epi8(clear_pixel, set_pixel, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       clear_pixel, set_pixel, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  std::int64_t eight;
  std::memcpy(&eight, in, 8);
  const __m256i bytes = _mm256_set1_epi64x(eight);
  const __m256i low = _mm256_shuffle_epi8(bytes, spread_low);
  const __m256i high = _mm256_shuffle_epi8(bytes, spread_high);
  const __m256i low_set = _mm256_min_epu8(_mm256_and_si256(low, bit), one);
  const __m256i high_set = _mm256_min_epu8(_mm256_and_si256(high, bit), one);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(chars, low_set));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_shuffle_epi8(chars, high_set));
}

// 32 characters to their four bytes; newlines among them are noted in newline_seen.
__attribute__((target("avx2"))) inline void pack_four(const char* in, std::uint8_t* out,
                                                      __m256i& newline_seen) {
  // Reverse each group of eight so that movemask puts character 0 of a group in bit 7.
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                           7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  newline_seen = _mm256_or_si256(newline_seen, _mm256_cmpeq_epi8(chars, _mm256_set1_epi8('\n')));
  const __m256i low_bit_on_top = _mm256_slli_epi64(_mm256_shuffle_epi8(chars, reverse), 7);
  const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low_bit_on_top));
  std::memcpy(out, &bits, 4);
}

}  // namespace

// A run's last bytes that do not fill a vector are done again with the vector that ends where
// the run ends, part of it a second time: rows of a few dozen bytes, which the text format
// is made for, then need no portable kernel for their tails.

__attribute__((target("avx2"))) void expand(const std::uint8_t* in, std::size_t count, char* out) {
  if (count < 8) return portable_pixel_kernels.expand(in, count, out);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) expand_eight(in + i, out + 8 * i);
  if (i < count) expand_eight(in + count - 8, out + 8 * (count - 8));
}

__attribute__((target("avx2"))) bool pack(const char* in, std::size_t count, std::uint8_t* out) {
  if (count < 4) return portable_pixel_kernels.pack(in, count, out);
  __m256i newline_seen = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) pack_four(in + 8 * i, out + i, newline_seen);
  if (i < count) pack_four(in + 8 * (count - 4), out + count - 4, newline_seen);
  return _mm256_testz_si256(newline_seen, newline_seen);
}

__attribute__((target("avx2"))) std::size_t count_newlines(const char* in, std::size_t count) {
  const __m256i newline = _mm256_set1_epi8('\n');
  std::size_t total = 0, i = 0;
  while (count - i >= 32) {
    // Byte counters take 255 vectors before they could wrap; sums of absolute differences
    // against zero then add them up.
    const std::size_t vectors = std::min<std::size_t>((count - i) / 32, 255);
    __m256i counters = _mm256_setzero_si256();
    for (std::size_t v = 0; v < vectors; ++v, i += 32) {
      const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
      counters = _mm256_sub_epi8(counters, _mm256_cmpeq_epi8(chars, newline));
    }
    const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
    std::uint64_t lanes[4];
    std::memcpy(lanes, &sums, sizeof lanes);
    total += static_cast<std::size_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
  }
  return total + portable_pixel_kernels.count_newlines(in + i, count - i);
}

namespace {

// Lines of 4 to 31 bytes' characters, each packed in `vectors` vectors without a call: the
// last vector ends where the row's characters end, over part of the one before where the
// width is no multiple of 32.
template <std::size_t vectors>
__attribute__((target("avx2"))) std::size_t pack_lines(const char* in, std::size_t row_bytes,
                                                       std::size_t rows, std::uint8_t* out) {
  const std::size_t width = 8 * row_bytes, last = width - 32;
  for (std::size_t row = 0; row < rows; ++row) {
    __m256i newline_seen = _mm256_setzero_si256();
    for (std::size_t v = 0; v + 1 < vectors; ++v) pack_four(in + 32 * v, out + 4 * v, newline_seen);
    pack_four(in + last, out + row_bytes - 4, newline_seen);
    if (!_mm256_testz_si256(newline_seen, newline_seen) || in[width] != '\n') return row;
    in += width + 1;
    out += row_bytes;
  }
  return rows;
}

}  // namespace

std::size_t pack_narrow_rows(const char* in, std::size_t row_bytes, std::size_t rows,
                             std::uint8_t* out) {
  // Rows of fewer than four bytes are narrower than a vector: the portable path.
  switch (row_bytes < 4 ? 0 : (row_bytes + 3) / 4) {
    case 1:
      return pack_lines<1>(in, row_bytes, rows, out);
    case 2:
      return pack_lines<2>(in, row_bytes, rows, out);
    case 3:
      return pack_lines<3>(in, row_bytes, rows, out);
    case 4:
      return pack_lines<4>(in, row_bytes, rows, out);
    case 5:
      return pack_lines<5>(in, row_bytes, rows, out);
    case 6:
      return pack_lines<6>(in, row_bytes, rows, out);
    case 7:
      return pack_lines<7>(in, row_bytes, rows, out);
    case 8:
      return pack_lines<8>(in, row_bytes, rows, out);
    default:
      return narrow::pack_rows<count_newlines, pack>(in, row_bytes, rows, out);
  }
}

namespace {

bool supported() {
  // The compiler's processor data is filled in by a constructor of its runtime; a test's
  // static initialiser may ask before that has run, and a second call is harmless.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace
namespace {

// Where each of the 144 characters of 16 one-byte rows comes from: position p shows bit
// 7 - p % 9 of byte p / 9, or is a row's newline where p % 9 is 8; in four vectors and the
// low half of a fifth.
struct one_byte_rows {
  alignas(32) std::uint8_t byte[5][32];     // which byte, 0x80 (none) for a newline
  alignas(32) std::uint8_t bit[5][32];      // which of its bits, 0 for a newline
  alignas(32) std::uint8_t newline[5][32];  // 0xFF for a newline
};

constexpr one_byte_rows make_one_byte_rows() {
  one_byte_rows rows{};
  for (std::size_t p = 0; p < 160; ++p) {
    const std::size_t v = p / 32, i = p % 32, k = p % 9;
    const bool pixel = p < 144 && k != 8;
    rows.byte[v][i] = static_cast<std::uint8_t>(pixel ? p / 9 : 0x80);
    rows.bit[v][i] = static_cast<std::uint8_t>(pixel ? 0x80 >> k : 0);
    rows.newline[v][i] = static_cast<std::uint8_t>(pixel ? 0 : 0xFF);
  }
  return rows;
}

constexpr one_byte_rows one_byte_rows_table = make_one_byte_rows();

__attribute__((target("avx2"))) inline __m256i load_table(const std::uint8_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i one_byte_rows_vector(__m256i bytes, std::size_t v) {
  const auto load = load_table;
  const __m256i bit = load(one_byte_rows_table.bit[v]);
  const __m256i spread = _mm256_shuffle_epi8(bytes, load(one_byte_rows_table.byte[v]));
  const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
  // A set pixel is the clear one less the distance between them.
  const __m256i chars =
      _mm256_sub_epi8(_mm256_set1_epi8(clear_pixel),
                      _mm256_and_si256(set, _mm256_set1_epi8(clear_pixel - set_pixel)));
  return _mm256_blendv_epi8(chars, _mm256_set1_epi8('\n'), load(one_byte_rows_table.newline[v]));
}

}  // namespace

__attribute__((target("avx2"))) void expand_narrow_rows(const std::uint8_t* in,
                                                        std::size_t row_bytes, std::size_t rows,
                                                        char* out) {
  std::size_t done = 0;
  if (row_bytes == 1) {
    for (; done + 16 <= rows; done += 16) {
      // The 16 bytes in both lanes, so that either lane's shuffle reaches any of them.
      const __m256i bytes =
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)));
      char* text = out + 9 * done;
      for (std::size_t v = 0; v < 4; ++v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(text + 32 * v),
                            one_byte_rows_vector(bytes, v));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 128),
                       _mm256_castsi256_si128(one_byte_rows_vector(bytes, 4)));
    }
  }
  if (done < rows) {
    narrow::expand_rows(in + done * row_bytes, row_bytes, rows - done,
                        out + done * (8 * row_bytes + 1));
  }
}

namespace {

// Eight lines of one byte, 184 characters, in six vectors: for each character, what it must
// be to match (its form's character, or '*' in a drawing, which must not match), and
// whether it must match, must only not be a newline (a drawing's), or may be anything (a
// digit's, or one past the eight lines).
constexpr std::size_t block_lines = 8, block_vectors = 6, block_chars = 32 * block_vectors;
static_assert(block_lines * byte_line_length <= block_chars);
struct block_form {
  alignas(32) char chars[block_chars];
  alignas(32) char fixed[block_chars];
  alignas(32) char checked[block_chars];  // fixed or drawing
  alignas(32) char drawing[block_chars];
};
constexpr block_form make_block_form() {
  block_form form{};
  for (std::size_t i = 0; i < block_lines * byte_line_length; ++i) {
    const char c = byte_line_form[i % byte_line_length];
    if (c == 'h') continue;
    const bool drawn = c == 'd';
    form.chars[i] = drawn ? '*' : c;
    form.fixed[i] = drawn ? '\0' : '\xff';
    form.drawing[i] = drawn ? '\xff' : '\0';
    form.checked[i] = '\xff';
  }
  return form;
}
constexpr block_form eight_lines = make_block_form();

__attribute__((target("avx2"))) inline __m256i form_vector(const char* table, std::size_t v) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table + 32 * v));
}

// Eight lines at p, whose six vectors lie within the text: their bytes to out, or which
// lines to look at one by one, out unwritten. The characters are checked against the form a
// vector at a time, the first one alone: most runs end at a first line of another kind,
// which that tells at once. Then the sixteen digits are read in one vector.
enum class block_read { eight, first_wrong, some_wrong };

__attribute__((target("avx2"))) block_read read_eight_lines(const char* p, std::uint8_t* out) {
  const __m256i newline = _mm256_set1_epi8('\n');
  __m256i wrong = _mm256_setzero_si256();
  for (std::size_t v = 0; v < block_vectors; ++v) {
    const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * v));
    const __m256i same = _mm256_cmpeq_epi8(chars, form_vector(eight_lines.chars, v));
    const __m256i newlines = _mm256_cmpeq_epi8(chars, newline);
    wrong = _mm256_or_si256(
        wrong, _mm256_and_si256(_mm256_xor_si256(same, form_vector(eight_lines.fixed, v)),
                                form_vector(eight_lines.checked, v)));
    wrong = _mm256_or_si256(wrong, _mm256_and_si256(newlines, form_vector(eight_lines.drawing, v)));
    if (v == 0 && _mm256_testz_si256(wrong, wrong) == 0) {
      constexpr std::uint32_t first_line = (std::uint32_t{1} << byte_line_length) - 1;
      const auto wrong_chars = static_cast<std::uint32_t>(_mm256_movemask_epi8(wrong));
      return (wrong_chars & first_line) != 0 ? block_read::first_wrong : block_read::some_wrong;
    }
  }
  if (_mm256_testz_si256(wrong, wrong) == 0) return block_read::some_wrong;
  const auto pair = [p](std::size_t line) {
    std::int16_t two;
    std::memcpy(&two, p + byte_line_length * line + 4, 2);
    return two;
  };
  const __m128i digits =
      _mm_setr_epi16(pair(0), pair(1), pair(2), pair(3), pair(4), pair(5), pair(6), pair(7));
  // '0' to '9' are 0 to 9 less '0'; 'a' to 'f' and 'A' to 'F' are 0 to 5 less 'a' once
  // made small; no other character is either.
  const __m128i less_zero = _mm_sub_epi8(digits, _mm_set1_epi8('0'));
  const __m128i decimal = _mm_cmpeq_epi8(_mm_min_epu8(less_zero, _mm_set1_epi8(9)), less_zero);
  const __m128i less_a =
      _mm_sub_epi8(_mm_or_si128(digits, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(less_a, _mm_set1_epi8(5)), less_a);
  if (_mm_movemask_epi8(_mm_or_si128(decimal, letter)) != 0xFFFF) return block_read::some_wrong;
  const __m128i values =
      _mm_blendv_epi8(_mm_add_epi8(less_a, _mm_set1_epi8(10)), less_zero, decimal);
  // Each line's two digits, the first in the lower byte, as 16 x first + second.
  const __m128i bytes = _mm_maddubs_epi16(values, _mm_set1_epi16(0x0110));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(bytes, bytes));
  return block_read::eight;
}

}  // namespace

// Eight lines at a time where they are all of the form, then a line in one vector, compared
// whole with its form: the fixed characters must match, the drawing's must be neither '*'
// (which the form holds there) nor a newline. Their digits are read from the table.
__attribute__((target("avx2"))) std::size_t read_byte_lines(const char* in, std::size_t count,
                                                            std::uint8_t* out, std::size_t room) {
  std::size_t n = 0;
  while (room - n >= block_lines && count - byte_line_length * n >= block_chars) {
    const block_read got = read_eight_lines(in + byte_line_length * n, out + n);
    if (got == block_read::first_wrong) return n;  // the usual end of a run
    if (got == block_read::some_wrong) break;
    n += block_lines;
  }
  const __m256i form = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(eight_lines.chars));
  const __m256i newline = _mm256_set1_epi8('\n');
  // A bit for each of the line's characters, the first lowest.
  const auto fixed = static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(eight_lines.fixed))));
  const auto drawing = static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(eight_lines.drawing))));
  constexpr std::uint32_t one_line = (std::uint32_t{1} << byte_line_length) - 1;
  // The lines whose vector lies within the count.
  const std::size_t whole =
      count < sizeof(__m256i) ? 0 : (count - sizeof(__m256i)) / byte_line_length + 1;
  const std::size_t most = std::min(room, whole);
  for (; n < most; ++n) {
    const char* const p = in + byte_line_length * n;
    const __m256i line = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const auto same =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(line, form)));
    const auto newlines =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(line, newline)));
    const unsigned high = hex_digit_values[static_cast<unsigned char>(p[4])];
    const unsigned low = hex_digit_values[static_cast<unsigned char>(p[5])];
    if (((((same ^ fixed) & (fixed | drawing)) | (newlines & drawing)) & one_line) != 0 ||
        (high | low) > 15) {
      break;
    }
    out[n] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return n + portable::read_byte_lines(in + byte_line_length * n, count - byte_line_length * n,
                                       out + n, room - n);
}

}  // namespace avx2

const pixel_kernels avx2_pixel_kernels{"avx2",
                                       avx2::supported,
                                       avx2::expand,
                                       avx2::pack,
                                       avx2::count_newlines,
                                       avx2::pack_narrow_rows,
                                       avx2::expand_narrow_rows,
                                       avx2::read_byte_lines};

}  // namespace bitmaptext

#endif
