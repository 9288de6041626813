// SPDX-License-Identifier: MIT
#include "conversion/show_picture.hpp"

#include <algorithm>
#include <cstdint>

#include "conversion/row_writer.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {

// Streams one picture: the header line, then whatever body bytes the reader has ready, through a
// row_writer that carries a row split between pieces.
failure show_picture_in_pieces(const bitmap_header& header, byte_reader& in, output_stream& out,
                               header_line_writer& header_lines) {
  const std::size_t row_bytes = header.row_bytes(), row_count = header.row_count();
  // Never more than the body. It can exceed 4 GiB, beyond a 32-bit size_t.
  const std::uint64_t body = std::uint64_t{row_count} * row_bytes;
  out.commit(header_lines.write(header, out.reserve(max_header_line)));
  // Rows without bytes must leave here: row_writer needs at least 1, and the count of complete
  // rows divides by row_bytes.
  if (row_bytes == 0) {
    for (std::size_t row = 0; row < row_count && !out.failed(); ++row) out.put('\n');
    return {};
  }
  row_writer rows(out, row_bytes);
  for (std::uint64_t remaining = body; remaining > 0 && !out.failed();) {
    if (!in.more()) {
      rows.end_cut_row();
      if (in.error() != 0) return failure::read(in.error());
      // With 3 rows of 2 bytes and 5 bytes read, remaining is 1 and (6 - 1) / 2 gives 2.
      const auto complete = static_cast<std::int64_t>((body - remaining) / row_bytes);
      return {failure::kind::body_cut_short, 0, complete, static_cast<std::int64_t>(row_count)};
    }
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, in.available()));
    rows.write(in.data(), piece);
    in.consume(piece);
    remaining -= piece;
  }
  // Also reached when out has failed, so the caller must check out.
  return {};
}

}  // namespace bitmaptext
