// SPDX-License-Identifier: MIT
#include "pixels/layouts.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace bitmaptext {
namespace {

constexpr std::array<std::uint8_t, 256> reversed = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned r = 0;
    for (unsigned bit = 0; bit < 8; ++bit) r |= ((byte >> bit) & 1U) << (7 - bit);
    table[byte] = static_cast<std::uint8_t>(r);
  }
  return table;
}();

// An 8 x 8 bit matrix, byte i bit j, turned over to byte j bit i.
std::uint64_t transpose(std::uint64_t m) {
  std::uint64_t t = (m ^ (m >> 7)) & 0x00AA00AA00AA00AAULL;
  m ^= t ^ (t << 7);
  t = (m ^ (m >> 14)) & 0x0000CCCC0000CCCCULL;
  m ^= t ^ (t << 14);
  t = (m ^ (m >> 28)) & 0x00000000F0F0F0F0ULL;
  m ^= t ^ (t << 28);
  return m;
}

// A band's row k goes to byte k of the matrix with its top row in bit 0, to byte 7 - k with
// it in bit 7; the byte of column x of a group of 8 is then byte 7 - x of the turned matrix.
unsigned row_place(std::size_t k, bool lsb_on_top) {
  return static_cast<unsigned>(lsb_on_top ? k : 7 - k);
}

}  // namespace

void reverse_bits(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = reversed[in[i]];
}

void band_to_columns(const std::uint8_t* rows, std::size_t row_bytes, std::size_t band_rows,
                     bool lsb_on_top, std::uint8_t* out, std::size_t stride) {
  for (std::size_t b = 0; b < row_bytes; ++b) {
    std::uint64_t m = 0;
    for (std::size_t k = 0; k < band_rows; ++k) {
      m |= std::uint64_t{rows[k * row_bytes + b]} << 8 * row_place(k, lsb_on_top);
    }
    const std::uint64_t t = transpose(m);
    std::uint8_t* column = out + 8 * b * stride;
    for (unsigned x = 0; x < 8; ++x)
      column[x * stride] = static_cast<std::uint8_t>(t >> 8 * (7 - x));
  }
}

bool columns_to_band(const std::uint8_t* in, std::size_t stride, std::size_t row_bytes,
                     std::size_t band_rows, bool lsb_on_top, std::uint8_t* rows) {
  std::uint64_t below = 0;
  for (std::size_t b = 0; b < row_bytes; ++b) {
    const std::uint8_t* column = in + 8 * b * stride;
    std::uint64_t t = 0;
    for (unsigned x = 0; x < 8; ++x) t |= std::uint64_t{column[x * stride]} << 8 * (7 - x);
    const std::uint64_t m = transpose(t);
    for (std::size_t k = 0; k < 8; ++k) {
      const auto row = static_cast<std::uint8_t>(m >> 8 * row_place(k, lsb_on_top));
      if (k < band_rows) {
        rows[k * row_bytes + b] = row;
      } else {
        below |= row;
      }
    }
  }
  return below == 0;
}

void to_layout(byte_layout layout, const std::uint8_t* rows, std::size_t row_count,
               std::size_t row_bytes, std::uint8_t* out) {
  if (row_count == 0 || row_bytes == 0) return;  // no bytes, and maybe no buffer
  const std::size_t bands = (row_count + 7) / 8;
  switch (layout) {
    case byte_layout::rows:
      std::memcpy(out, rows, row_count * row_bytes);
      return;
    case byte_layout::rows_lsb:
      return reverse_bits(rows, row_count * row_bytes, out);
    case byte_layout::pages:
      for (std::size_t j = 0; j < bands; ++j) {
        band_to_columns(rows + 8 * j * row_bytes, row_bytes,
                        std::min<std::size_t>(8, row_count - 8 * j), true, out + 8 * j * row_bytes,
                        1);
      }
      return;
    case byte_layout::columns:
      for (std::size_t j = 0; j < bands; ++j) {
        band_to_columns(rows + 8 * j * row_bytes, row_bytes,
                        std::min<std::size_t>(8, row_count - 8 * j), false, out + j, bands);
      }
      return;
  }
}

std::size_t from_layout(byte_layout layout, const std::uint8_t* in, std::size_t row_count,
                        std::size_t row_bytes, std::uint8_t* rows) {
  if (row_count == 0 || row_bytes == 0) return no_stray_pixel;  // no bytes, and maybe no buffer
  const std::size_t bands = (row_count + 7) / 8;
  switch (layout) {
    case byte_layout::rows:
      std::memcpy(rows, in, row_count * row_bytes);
      return no_stray_pixel;
    case byte_layout::rows_lsb:
      reverse_bits(in, row_count * row_bytes, rows);
      return no_stray_pixel;
    case byte_layout::pages:
    case byte_layout::columns:
      break;
  }
  const bool pages = layout == byte_layout::pages;
  // Only the last band can hold rows below the picture; its bytes are looked at one by one
  // when it does, to say which.
  for (std::size_t j = 0; j < bands; ++j) {
    const std::size_t band_rows = std::min<std::size_t>(8, row_count - 8 * j);
    const std::uint8_t* band = pages ? in + 8 * j * row_bytes : in + j;
    const std::size_t stride = pages ? 1 : bands;
    if (columns_to_band(band, stride, row_bytes, band_rows, pages, rows + 8 * j * row_bytes)) {
      continue;
    }
    const unsigned inside = pages ? (1U << band_rows) - 1 : 0xFFU << (8 - band_rows) & 0xFFU;
    for (std::size_t x = 0; x < 8 * row_bytes; ++x) {
      if ((band[x * stride] & ~inside & 0xFFU) != 0)
        return static_cast<std::size_t>(band + x * stride - in);
    }
  }
  return no_stray_pixel;
}

}  // namespace bitmaptext
