// SPDX-License-Identifier: MIT
// The byte layouts that pictures take as C arrays, for the display controllers that read
// them, each one record: its name, what it is, the bytes a picture takes in it, the moves
// between it and the stream's rows, and which bits of each byte lie in the picture.
// Rows are row_bytes bytes each, the leftmost pixel in bit 7. A picture is `width` pixels
// wide, 1 to 8 x row_bytes; the stream's pictures are 8 x row_bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace bitmaptext {

enum class byte_layout { rows, rows_lsb, pages, columns, columns_lsb };

// A picture's rows, their bytes, and its width in pixels.
struct picture_shape {
  std::uint64_t rows = 0, row_bytes = 0, width = 0;
};
// A shape as wide as its rows.
inline picture_shape full_width(std::uint64_t rows, std::uint64_t row_bytes) {
  return {rows, row_bytes, 8 * row_bytes};
}

struct layout_record {
  byte_layout layout;
  std::string_view name;         // what --layout takes and a C source records
  std::string_view description;  // a sentence for the source's opening comment
  bool keeps_rows;  // the bytes of a row together (the others are bytes of 8 rows a column)
  // The bytes a picture takes.
  std::uint64_t (*size)(const picture_shape& shape);
  // A picture's rows into its size(shape) bytes at out. In the row layouts any run of rows
  // is a picture of its own; in pages, so is any band of 8 rows.
  void (*to)(const std::uint8_t* rows, const picture_shape& shape, std::uint8_t* out);
  // The rows back from the bytes at in (the pixels right of the width clear).
  void (*from)(const std::uint8_t* in, const picture_shape& shape, std::uint8_t* rows);
  // The bits of byte k of a picture's bytes that hold its pixels; a set bit outside them
  // is a pixel below its last row, or right of its width, and would be lost.
  unsigned (*picture_bits)(std::uint64_t k, const picture_shape& shape);
};

// Every layout, in the order of byte_layout.
std::span<const layout_record> layouts();
const layout_record& layout_of(byte_layout layout);
std::optional<byte_layout> layout_named(std::string_view name);
inline std::string_view layout_name(byte_layout layout) {
  return layout_of(layout).name;
}

// The bytes of a picture of `shape` in a layout.
inline std::uint64_t layout_size(byte_layout layout, const picture_shape& shape) {
  return layout_of(layout).size(shape);
}

// Where the first byte of a picture's bytes in a layout is that sets a pixel outside the
// picture, or no_stray_pixel.
inline constexpr std::uint64_t no_stray_pixel = UINT64_MAX;
std::uint64_t first_stray_pixel(byte_layout layout, const std::uint8_t* in,
                                const picture_shape& shape);

// Whether rows of the stream set no pixel right of shape.width.
bool clear_right_of_width(const std::uint8_t* rows, const picture_shape& shape);

// Each byte with its bits in the other order, bit 7 to bit 0.
void reverse_bits(const std::uint8_t* in, std::size_t count, std::uint8_t* out);

// A band of up to 8 rows as one byte a column: out[x * stride] for the 8 x row_bytes
// columns x, the band's top row in bit 0 (lsb_on_top) or in bit 7. Rows from band_rows to 8
// are clear.
void band_to_columns(const std::uint8_t* rows, std::size_t row_bytes, std::size_t band_rows,
                     bool lsb_on_top, std::uint8_t* out, std::size_t stride);
// The reverse: the band's rows from its column bytes in[x * stride], the bits of rows from
// band_rows to 8 left out.
void columns_to_band(const std::uint8_t* in, std::size_t stride, std::size_t row_bytes,
                     std::size_t band_rows, bool lsb_on_top, std::uint8_t* rows);

}  // namespace bitmaptext
