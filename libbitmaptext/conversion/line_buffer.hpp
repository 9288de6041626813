// SPDX-License-Identifier: MIT
// The encoder's line buffer. Every line read lands in it: its characters at positions 0 to
// L - 1, a zero byte at position L, and positions past that keep what earlier lines or
// clearings left there. Only the low bit of a position and only positions below 8 x row_bytes
// can reach the output, so the buffer keeps just those bits, packed as a row is: it behaves
// as a buffer without end and never holds more than one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bitmaptext {

class line_buffer {
 public:
  // Every position starts as a zero byte.
  explicit line_buffer(std::size_t row_bytes = 0);
  // Starts again for rows of row_bytes, every position a zero byte; keeps its memory, so that
  // a file of many pictures allocates once.
  void reset(std::size_t row_bytes) { row_.assign(row_bytes, 0); }

  // Zeroes positions 0 to clear_width - 1; nothing when clear_width is 0 or less.
  void clear(std::int64_t clear_width);
  // Stores a line of `length` characters; `chars` must hold min(length, width()) of them.
  void store(const char* chars, std::size_t length);

  // Takes the packed row of a line of at least width() characters, as storing that line
  // would leave the buffer.
  void store_packed(const std::uint8_t* row);

  std::size_t width() const { return 8 * row_.size(); }
  // The row that the buffer packs to, row_bytes bytes.
  const std::uint8_t* row() const { return row_.data(); }

 private:
  std::vector<std::uint8_t> row_;
};

}  // namespace bitmaptext
