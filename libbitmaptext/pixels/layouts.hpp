// SPDX-License-Identifier: MIT
// Pictures moved between the stream's rows and the byte layouts of display controllers
// (format/byte_layout.hpp). Rows are row_bytes bytes each, the leftmost pixel in bit 7; a
// picture is 8 x row_bytes pixels wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/byte_layout.hpp"

namespace bitmaptext {

// Each byte with its bits in the other order, bit 7 to bit 0.
void reverse_bits(const std::uint8_t* in, std::size_t count, std::uint8_t* out);

// A band of up to 8 rows as one byte a column: out[x * stride] for the 8 x row_bytes
// columns x, the band's top row in bit 0 (lsb_on_top) or in bit 7. Rows from band_rows to 8
// are clear.
void band_to_columns(const std::uint8_t* rows, std::size_t row_bytes, std::size_t band_rows,
                     bool lsb_on_top, std::uint8_t* out, std::size_t stride);
// The reverse: the band's rows from its column bytes in[x * stride]. False when a column
// byte sets a pixel in a row from band_rows to 8, which lies below the picture.
bool columns_to_band(const std::uint8_t* in, std::size_t stride, std::size_t row_bytes,
                     std::size_t band_rows, bool lsb_on_top, std::uint8_t* rows);

// A picture's rows in a layout: layout_size(layout, row_count, row_bytes) bytes. In the
// row layouts any run of rows is a picture of its own; in pages, so is any band of 8 rows.
void to_layout(byte_layout layout, const std::uint8_t* rows, std::size_t row_count,
               std::size_t row_bytes, std::uint8_t* out);

// A picture's rows back from its bytes in a layout. Says where the first byte is that sets
// a pixel below the last row, or no_stray_pixel.
inline constexpr std::size_t no_stray_pixel = SIZE_MAX;
std::size_t from_layout(byte_layout layout, const std::uint8_t* in, std::size_t row_count,
                        std::size_t row_bytes, std::uint8_t* rows);

}  // namespace bitmaptext
