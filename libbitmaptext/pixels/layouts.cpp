// SPDX-License-Identifier: MIT
#include "pixels/layouts.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace bitmaptext {
namespace {

// Converts pictures between their rows and five byte layouts by way of a constant table with one
// record a layout, which holds its size, both moves and its mask of picture bits. Callers find a
// record by enum value or name and call through its function pointers. The row layouts copy bytes
// or reverse their bits through the lookup table here. The others go a band of 8 rows at a time,
// turning 8 x 8 blocks of bits. These turns handle whole row bytes, so a picture narrower than its
// rows passes through a temporary buffer. No state is kept between calls.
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
  // Three rounds of masked swaps across the diagonal: single bits, then 2 x 2 blocks, then 4 x 4
  // blocks. For m = 2 (byte 0, bit 1), t is 2 and m becomes 0x100, which is byte 1, bit 0. Turning
  // twice gives back the input, so both directions use this function.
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

// The lowest n bits of a byte, or its highest n.
unsigned low_bits(std::uint64_t n) {
  // Counts of 8 or more are caught first, as a shift by the full width of the type would be
  // undefined. low_bits(3) is 0x07, and 0 gives an empty mask.
  return n >= 8 ? 0xFFU : (1U << n) - 1;
}
unsigned high_bits(std::uint64_t n) {
  // high_bits(3) is 0xFF << 5 cut to a byte, 0xE0; the final mask drops what was shifted above bit
  // 7.
  return n >= 8 ? 0xFFU : (0xFFU << (8 - n)) & 0xFFU;
}

std::uint64_t bands_of(const picture_shape& s) {
  // Rounds up, so a partial last band counts: 10 rows make 2 bands, 0 rows none.
  return (s.rows + 7) / 8;
}
// The rows of band j.
std::size_t band_rows(const picture_shape& s, std::uint64_t j) {
  // j must be below bands_of(s), or the unsigned subtraction wraps. With 10 rows, band 0 has 8 and
  // band 1 has 2.
  return static_cast<std::size_t>(std::min<std::uint64_t>(8, s.rows - 8 * j));
}
// The pixels of byte b of a row that lie within the width.
std::uint64_t pixels_in_byte(const picture_shape& s, std::uint64_t b) {
  // The comparison keeps the subtraction from wrapping for bytes wholly right of the width. At
  // width 20, byte 2 holds 4 pixels and byte 3 none.
  return s.width > 8 * b ? std::min<std::uint64_t>(8, s.width - 8 * b) : 0;
}
bool is_full_width(const picture_shape& s) {
  return s.width == 8 * s.row_bytes;
}

// Sizes, as picture_shape's numbers (each picture's bytes are held, so they fit a size_t).
std::size_t held(std::uint64_t n) {
  return static_cast<std::size_t>(n);
}

std::uint64_t row_size(const picture_shape& s) {
  return s.rows * s.row_bytes;
}
std::uint64_t column_size(const picture_shape& s) {
  // Only the picture's own columns count, not those that fill up the row bytes: 20 x 10 pixels
  // take 20 * 2 = 40 bytes.
  return s.width * bands_of(s);
}

void rows_to(const std::uint8_t* rows, const picture_shape& s, std::uint8_t* out) {
  if (row_size(s) > 0) std::memcpy(out, rows, held(row_size(s)));  // else maybe no buffers
}
void rows_lsb_to(const std::uint8_t* rows, const picture_shape& s, std::uint8_t* out) {
  reverse_bits(rows, held(row_size(s)), out);
}

// Pages: band after band, each band `width` column bytes.
void pages_to(const std::uint8_t* rows, const picture_shape& s, std::uint8_t* out) {
  if (s.rows == 0 || s.row_bytes == 0) return;  // no bytes, and maybe no buffers
  const std::size_t row_bytes = held(s.row_bytes), width = held(s.width);
  // band_to_columns writes 8 * row_bytes columns whatever the width. At width 20 with 3 row bytes
  // that is 24, and the last 4 would run into the next band or past the end of out, so a narrower
  // picture is built here and cut.
  std::vector<std::uint8_t> band(is_full_width(s) ? 0 : 8 * row_bytes);
  for (std::uint64_t j = 0; j < bands_of(s); ++j) {
    const std::uint8_t* from = rows + 8 * j * row_bytes;
    std::uint8_t* to = out + j * width;
    if (band.empty()) {
      band_to_columns(from, row_bytes, band_rows(s, j), true, to, 1);
    } else {
      band_to_columns(from, row_bytes, band_rows(s, j), true, band.data(), 1);
      std::copy_n(band.begin(), width, to);
    }
  }
}
void pages_from(const std::uint8_t* in, const picture_shape& s, std::uint8_t* rows) {
  if (s.rows == 0 || s.row_bytes == 0) return;  // no bytes, and maybe no buffers
  const std::size_t row_bytes = held(s.row_bytes), width = held(s.width);
  std::vector<std::uint8_t> band(is_full_width(s) ? 0 : 8 * row_bytes);
  for (std::uint64_t j = 0; j < bands_of(s); ++j) {
    const std::uint8_t* from = in + j * width;
    // The buffer starts zeroed and just its first `width` bytes are overwritten for each band, so
    // no band leaves anything in the columns beyond.
    if (!band.empty()) {  // the columns right of the width stay clear
      std::copy_n(from, width, band.begin());
      from = band.data();
    }
    columns_to_band(from, 1, row_bytes, band_rows(s, j), true, rows + 8 * j * row_bytes);
  }
}

// Columns: column after column, each `bands` bytes; as wide as its rows, the first `width`
// columns are the picture's.
void columns_to(const std::uint8_t* rows, const picture_shape& s, std::uint8_t* out,
                bool lsb_on_top) {
  if (s.rows == 0 || s.row_bytes == 0) return;  // no bytes, and maybe no buffers
  const std::size_t row_bytes = held(s.row_bytes), bands = held(bands_of(s));
  // Column x of band j lies at x * bands + j, so the surplus columns all come after the picture's.
  // One buffer for the whole picture and a single copy of its front are enough to drop them.
  std::vector<std::uint8_t> full(is_full_width(s) ? 0 : 8 * row_bytes * bands);
  std::uint8_t* to = full.empty() ? out : full.data();
  for (std::size_t j = 0; j < bands; ++j) {
    band_to_columns(rows + 8 * j * row_bytes, row_bytes, band_rows(s, j), lsb_on_top, to + j,
                    bands);
  }
  if (!full.empty()) std::copy_n(full.begin(), held(column_size(s)), out);
}
void columns_from(const std::uint8_t* in, const picture_shape& s, std::uint8_t* rows,
                  bool lsb_on_top) {
  if (s.rows == 0 || s.row_bytes == 0) return;  // no bytes, and maybe no buffers
  const std::size_t row_bytes = held(s.row_bytes), bands = held(bands_of(s));
  std::vector<std::uint8_t> full(is_full_width(s) ? 0 : 8 * row_bytes * bands);
  if (!full.empty()) {  // the columns right of the width stay clear
    std::copy_n(in, held(column_size(s)), full.begin());
    in = full.data();
  }
  for (std::size_t j = 0; j < bands; ++j) {
    columns_to_band(in + j, bands, row_bytes, band_rows(s, j), lsb_on_top,
                    rows + 8 * j * row_bytes);
  }
}

// layout_of indexes this array by enum value, so the records must stay in the order of
// byte_layout. The picture_bits functions divide by the shape's numbers and need k below
// size(shape), which also rules out a zero divisor.
constexpr std::array<layout_record, 5> records = {{
    {byte_layout::rows, "rows",
     "row after row, the leftmost pixel in bit 7 (the file's own layout)", true, row_size, rows_to,
     [](const std::uint8_t* in, const picture_shape& s, std::uint8_t* rows) {
       rows_to(in, s, rows);
     },
     [](std::uint64_t k, const picture_shape& s) {
       return high_bits(pixels_in_byte(s, k % s.row_bytes));
     }},
    {byte_layout::rows_lsb, "rows-lsb", "row after row, the leftmost pixel in bit 0 (XBM)", true,
     row_size, rows_lsb_to,
     [](const std::uint8_t* in, const picture_shape& s, std::uint8_t* rows) {
       rows_lsb_to(in, s, rows);
     },
     [](std::uint64_t k, const picture_shape& s) {
       return low_bits(pixels_in_byte(s, k % s.row_bytes));
     }},
    {byte_layout::pages, "pages",
     "pages of 8 rows, a byte a column, the top row in bit 0, column after column\n"
     "   (SSD1306 and SH1106 page mode); the last page is padded with clear pixels",
     false, column_size, pages_to, pages_from,
     [](std::uint64_t k, const picture_shape& s) { return low_bits(band_rows(s, k / s.width)); }},
    {byte_layout::columns, "columns",
     "column after column, each from the top in bytes of 8 rows, the top row in bit 7;\n"
     "   each column's last byte is padded with clear pixels",
     false, column_size,
     [](const std::uint8_t* rows, const picture_shape& s, std::uint8_t* out) {
       columns_to(rows, s, out, false);
     },
     [](const std::uint8_t* in, const picture_shape& s, std::uint8_t* rows) {
       columns_from(in, s, rows, false);
     },
     [](std::uint64_t k, const picture_shape& s) {
       return high_bits(band_rows(s, k % bands_of(s)));
     }},
    {byte_layout::columns_lsb, "columns-lsb",
     "column after column, each from the top in bytes of 8 rows, the top row in bit 0\n"
     "   (SSD1306 vertical addressing, PCD8544 with V=1); each column's last byte is\n"
     "   padded with clear pixels",
     false, column_size,
     [](const std::uint8_t* rows, const picture_shape& s, std::uint8_t* out) {
       columns_to(rows, s, out, true);
     },
     [](const std::uint8_t* in, const picture_shape& s, std::uint8_t* rows) {
       columns_from(in, s, rows, true);
     },
     [](std::uint64_t k, const picture_shape& s) {
       return low_bits(band_rows(s, k % bands_of(s)));
     }},
}};

}  // namespace

std::span<const layout_record> layouts() {
  return records;
}

const layout_record& layout_of(byte_layout layout) {
  return records[static_cast<std::size_t>(layout)];
}

// The match is exact, case included; an unknown name gives nullopt.
std::optional<byte_layout> layout_named(std::string_view name) {
  for (const layout_record& r : records) {
    if (r.name == name) return r.layout;
  }
  return std::nullopt;
}

std::uint64_t first_stray_pixel(byte_layout layout, const std::uint8_t* in,
                                const picture_shape& shape) {
  const layout_record& r = layout_of(layout);
  // Full-width rows have no padding bits. The column layouts still need the scan at full width,
  // since their last band may be short.
  if (r.keeps_rows && is_full_width(shape)) return no_stray_pixel;
  const std::uint64_t size = r.size(shape);
  for (std::uint64_t k = 0; k < size; ++k) {
    // With 10 rows in pages, the last band's mask is 0x03, so a byte of 0x04 there sets a pixel in
    // an eleventh row and its index is returned.
    if ((in[k] & ~r.picture_bits(k, shape) & 0xFFU) != 0) return k;
  }
  return no_stray_pixel;
}

bool clear_right_of_width(const std::uint8_t* rows, const picture_shape& shape) {
  if (is_full_width(shape)) return true;
  // Earlier bytes lie wholly within the width. At width 20 the scan starts at byte 2, where the
  // bits outside are 0x0F; at width 16 it starts there too, with all 8 bits outside.
  for (std::uint64_t b = shape.width / 8; b < shape.row_bytes; ++b) {
    const unsigned outside = ~high_bits(pixels_in_byte(shape, b)) & 0xFFU;
    for (std::uint64_t y = 0; y < shape.rows; ++y) {
      if ((rows[y * shape.row_bytes + b] & outside) != 0) return false;
    }
  }
  return true;
}

void reverse_bits(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
  // Each byte is read before its place is written, so in and out may be the same buffer.
  for (std::size_t i = 0; i < count; ++i) out[i] = reversed[in[i]];
}

void band_to_columns(const std::uint8_t* rows, std::size_t row_bytes, std::size_t band_rows,
                     bool lsb_on_top, std::uint8_t* out, std::size_t stride) {
  for (std::size_t b = 0; b < row_bytes; ++b) {
    std::uint64_t m = 0;
    for (std::size_t k = 0; k < band_rows; ++k) {
      // The widening comes before the shift, which reaches 56 bits. band_rows must not exceed 8;
      // rows that are absent leave their bytes of m zero.
      m |= std::uint64_t{rows[k * row_bytes + b]} << 8 * row_place(k, lsb_on_top);
    }
    // A top left pixel alone is 0x80 in row 0. With lsb_on_top it is bit 7 of byte 0, turns to bit
    // 0 of byte 7, and column 0 gets 0x01; otherwise it sits at bit 7 of byte 7, stays there, and
    // column 0 gets 0x80.
    const std::uint64_t t = transpose(m);
    std::uint8_t* column = out + 8 * b * stride;
    for (unsigned x = 0; x < 8; ++x)
      column[x * stride] = static_cast<std::uint8_t>(t >> 8 * (7 - x));
  }
}

void columns_to_band(const std::uint8_t* in, std::size_t stride, std::size_t row_bytes,
                     std::size_t band_rows, bool lsb_on_top, std::uint8_t* rows) {
  for (std::size_t b = 0; b < row_bytes; ++b) {
    const std::uint8_t* column = in + 8 * b * stride;
    std::uint64_t t = 0;
    for (unsigned x = 0; x < 8; ++x) t |= std::uint64_t{column[x * stride]} << 8 * (7 - x);
    const std::uint64_t m = transpose(t);
    // Writing stops at band_rows, so a short last band does not run past the end of the picture's
    // rows.
    for (std::size_t k = 0; k < band_rows; ++k) {
      rows[k * row_bytes + b] = static_cast<std::uint8_t>(m >> 8 * row_place(k, lsb_on_top));
    }
  }
}

}  // namespace bitmaptext
