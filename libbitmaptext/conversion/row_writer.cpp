// SPDX-License-Identifier: MIT
#include "conversion/row_writer.hpp"

#include <algorithm>

#include "pixels/pixels.hpp"

namespace bitmaptext {

void row_writer::write(const std::uint8_t* bytes, std::size_t count) {
  if (column_ > 0) write_part(bytes, count);
  // Whole rows go many to a write where the output buffer holds a row's line.
  const std::size_t per_buffer = out_.capacity() / line_;
  while (per_buffer > 0 && count >= row_bytes_ && !out_.failed()) {
    if (out_.room() < line_) out_.flush();
    const std::size_t rows = std::min(count / row_bytes_, out_.room() / line_);
    expand_rows(bytes, row_bytes_, rows, out_.reserve(rows * line_));
    out_.commit(rows * line_);
    bytes += rows * row_bytes_;
    count -= rows * row_bytes_;
  }
  while (count > 0 && !out_.failed()) write_part(bytes, count);
}

// As many of the bytes as the current row still takes, in pieces that fit the output
// buffer; the row's newline after its last. Moves past what it took.
void row_writer::write_part(const std::uint8_t*& bytes, std::size_t& count) {
  const std::size_t taken = std::min(count, row_bytes_ - column_);
  count -= taken;
  column_ += taken;
  for (std::size_t left = taken; left > 0;) {
    const std::size_t part = std::min(left, out_.capacity() / 8);
    expand_bytes(bytes, part, out_.reserve(8 * part));
    out_.commit(8 * part);
    bytes += part;
    left -= part;
  }
  if (column_ == row_bytes_) {
    out_.put('\n');
    column_ = 0;
  }
}

}  // namespace bitmaptext
