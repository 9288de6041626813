// SPDX-License-Identifier: MIT
// The steps that every font's text and file share: a glyph's picture shown from its bytes,
// and read back from the text by the encoder's rules, held to the glyph's shape; and the
// lines of the text, counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "conversion/encode_steps.hpp"
#include "conversion/line_buffer.hpp"
#include "conversion/picture_files.hpp"
#include "fonts/font_problem.hpp"
#include "format/bitmap_header.hpp"
#include "io/io.hpp"
#include "io/line_reader.hpp"

namespace bitmaptext {

// A glyph's shape: the picture's header line is "width height row_bytes 0 0 0 0 0".
struct glyph_shape {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t row_bytes = 0;

  bitmap_header header() const {
    bitmap_header h;
    h.words[0] = width;
    h.words[1] = height;
    h.words[2] = row_bytes;
    return h;
  }
  std::uint64_t bytes() const { return std::uint64_t{height} * row_bytes; }
};

// Takes each glyph of a font in turn: its shape and its bytes.
using glyph_sink = std::function<void(const glyph_shape& shape, const std::uint8_t* bytes)>;

// Writes a glyph's picture from its bytes (shape.bytes() of them).
failure show_glyph(const glyph_shape& shape, const std::uint8_t* bytes, output_stream& out,
                   header_line_writer& header_lines);

// Reads the pictures of a font's text, one glyph at a time, and counts the text's lines.
class glyph_reader {
 public:
  explicit glyph_reader(const row_rules& rules);

  // The next line, which is not a picture's, as line_reader::next gives it; line() then
  // names it (from 1). False at the end of the text.
  bool next_line(line_reader& in, std::size_t limit, line_view& line);
  std::uint64_t line() const { return line_; }
  // Moves past the next line, which is refused.
  void skip_line(line_reader& in) {
    line_view line;
    if (next_line(in, 0, line) && line.rest_pending) in.skip_rest();
  }

  // The glyph's picture, its rows packed into `out`. A header line of another shape is
  // refused as text_picture_shape.
  file_failure read(line_reader& in, output_stream& out, const glyph_shape& shape,
                    font_problem& problem);

  // The first refusal of the strict rules alone, told once the text has none of its shape.
  const file_failure& strict() const { return strict_; }

 private:
  row_rules rules_;
  line_buffer buffer_;
  header_memo memo_;
  header_line header_;
  std::uint64_t line_ = 0;  // the last line read
  std::uint64_t previous_line_ = 0, previous_rows_ = 0;
  file_failure strict_;
};

// A line that starts with a number, as a picture's header line does.
bool starts_with_number(std::string_view line);

// The line's first word, up to a blank or its end.
inline std::string_view first_word(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  return line.substr(0, end);
}

}  // namespace bitmaptext
