// SPDX-License-Identifier: MIT
// One picture as text, as the decoder shows it alone and the whole-file converter shows each
// picture of a file.
#pragma once

#include <cstdint>

#include "conversion/conversion.hpp"
#include "format/bitmap_header.hpp"
#include "io/byte_reader.hpp"
#include "io/io.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {

// show_picture (below) for a picture that does not lie whole in the input, or whose text is larger
// than the output buffer: in pieces, as they come.
failure show_picture_in_pieces(const bitmap_header& header, byte_reader& in, output_stream& out,
                               header_line_writer& header_lines);

// A small picture that lies whole in the input goes out in one piece, without a call: a
// font's glyphs, which cost little more each than their header line and rows. False, and
// nothing done, for any other.
inline bool show_whole_picture(const bitmap_header& header, byte_reader& in, output_stream& out,
                               header_line_writer& header_lines) {
  const std::size_t row_bytes = header.row_bytes(), row_count = header.row_count();
  const std::uint64_t body = std::uint64_t{row_count} * row_bytes;
  const std::uint64_t text = max_header_line + std::uint64_t{row_count} * (8 * row_bytes + 1);
  if (in.available() < body || out.capacity() < text) return false;
  char* chars = out.reserve(static_cast<std::size_t>(text));
  const std::size_t header_line = header_lines.write(header, chars);
  expand_rows(in.data(), row_bytes, row_count, chars + header_line);
  out.commit(static_cast<std::size_t>(text) - max_header_line + header_line);
  in.consume(static_cast<std::size_t>(body));
  return true;
}

// Writes the header line, then a line for each row of the body that follows in `in`, taking
// no more than the body from it (the caller limits what it reads). A body cut short still
// ends the line of the row it cuts, and the failure says how many rows were complete. Rows
// without bytes read nothing: each is an empty line.
inline failure show_picture(const bitmap_header& header, byte_reader& in, output_stream& out,
                            header_line_writer& header_lines) {
  if (show_whole_picture(header, in, out, header_lines)) return {};
  return show_picture_in_pieces(header, in, out, header_lines);
}

}  // namespace bitmaptext
