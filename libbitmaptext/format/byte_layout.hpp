// SPDX-License-Identifier: MIT
// The byte layouts that pictures take as C arrays, for the display controllers that read
// them: the stream's own rows, rows with their bits the other way round, and the vertical
// bytes of page-mode and column-mode controllers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace bitmaptext {

enum class byte_layout {
  rows,      // row after row, the leftmost pixel in bit 7: the stream's own
  rows_lsb,  // row after row, the leftmost pixel in bit 0 (XBM)
  pages,     // bands of 8 rows, a byte a column, the band's top row in bit 0, column after
             // column; band after band (SSD1306 and SH1106 page mode)
  columns,   // column after column, each from the top in bytes of 8 rows, the top in bit 7
};

// The names that --layout takes and that a C source records, in the order above.
std::span<const std::string_view> layout_names();
std::string_view layout_name(byte_layout layout);
std::optional<byte_layout> layout_named(std::string_view name);

// Whether a layout keeps the bytes of a row together; the others are bytes of 8 rows, the
// last of them padded with clear pixels below the picture.
inline bool is_row_layout(byte_layout layout) {
  return layout == byte_layout::rows || layout == byte_layout::rows_lsb;
}

// The bytes a picture of row_count rows of row_bytes bytes takes in a layout.
inline std::uint64_t layout_size(byte_layout layout, std::uint64_t row_count,
                                 std::uint64_t row_bytes) {
  if (is_row_layout(layout)) return row_count * row_bytes;
  return 8 * row_bytes * ((row_count + 7) / 8);
}

}  // namespace bitmaptext
