// SPDX-License-Identifier: MIT
#include "fonts/glyph_pictures.hpp"

#include "conversion/show_picture.hpp"
#include "format/header_rules.hpp"
#include "io/byte_reader.hpp"

namespace bitmaptext {

// Turns one glyph between its packed bytes and its lines of picture text, keeping the count that
// gives each refusal its line. One glyph_reader serves a whole text: other lines go through
// next_line and pictures through read, in the text's order, as both move the same count on. What
// only the strict rules refuse is mostly held back while reading goes on.
failure show_glyph(const glyph_shape& shape, const std::uint8_t* bytes, output_stream& out,
                   header_line_writer& header_lines) {
  byte_reader in(bytes, static_cast<std::size_t>(shape.bytes()));
  return show_picture(shape.header(), in, out, header_lines);
}

glyph_reader::glyph_reader(const row_rules& rules) : rules_(rules) {
  // Set over whatever the caller's rules say.
  rules_.exact_rows = true;
  rules_.clear_short_rows = true;
}

bool glyph_reader::next_line(line_reader& in, std::size_t limit, line_view& line) {
  if (!in.next(limit, line)) return false;
  ++line_;
  return true;
}

file_failure glyph_reader::read(line_reader& in, output_stream& out, const glyph_shape& shape,
                                font_problem& problem) {
  // The header's line; line_ itself moves on only once the whole picture is read.
  const std::uint64_t at = line_ + 1;
  header_.reset();
  failure refused = read_header_line(in, header_, &memo_);
  if (refused.what == failure::kind::input_empty) {
    return {
        {failure::kind::rows_cut_short, 0, 0, shape.height}, at, previous_line_, previous_rows_};
  }
  if (!refused && !header_.repeated) {
    refused = header_failure(unstorable_number(header_.scan.numbers()));
  }
  // A strict reason replaces too_few_numbers, and a conflict marker refuses at once; any other
  // strict failure waits in strict_, which keeps the first.
  if (rules_.strict && !header_.repeated &&
      (!refused || refused.what == failure::kind::too_few_numbers)) {
    const failure strictly = strict_header_failure(header_);
    if (refused || strictly.what == failure::kind::conflict_marker) {
      if (strictly) refused = strictly;
    } else if (strictly && !strict_) {
      strict_ = {strictly, at, previous_line_, previous_rows_};
    }
  }
  if (refused) return {refused, at, previous_line_, previous_rows_};
  const header_numbers& numbers = header_.scan.numbers();
  const header_numbers wanted{{shape.width, shape.height, shape.row_bytes, 0, 0, 0, 0, 0}};
  // All eight numbers count, so a nonzero one among the last five is refused too.
  if (numbers.values != wanted.values) {
    problem = {font_problem::kind::text_picture_shape, at};
    problem.count = shape.width, problem.of = shape.height, problem.third = shape.row_bytes;
    return {failure{failure::kind::font_refused}};
  }
  const rows_read read = encode_picture_rows(in, out, header_, buffer_, rules_);
  const std::uint64_t rows = shape.height;
  if (read.failed.what == failure::kind::cannot_write) return {read.failed};
  if (read.failed) return {read.failed, at + 1 + read.lines, at, rows};
  if (read.strict && !strict_) strict_ = {read.strict, at + 1 + read.strict_row, at, rows};
  if (read.lines < rows) {
    return {{failure::kind::rows_cut_short, 0, static_cast<std::int64_t>(read.lines),
             static_cast<std::int64_t>(rows)},
            at + 1 + read.lines,
            at,
            rows};
  }
  if (out.failed()) return {failure::write(out.error())};
  previous_line_ = at;
  previous_rows_ = rows;
  line_ = at + rows;
  return {};
}

bool starts_with_number(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\v' ||
                              line[at] == '\f' || line[at] == '\r')) {
    ++at;
  }
  if (at == line.size()) return false;
  const char c = line[at];
  // A sign counts, so "-5 3" is taken for a header line; a blank line is not.
  return (c >= '0' && c <= '9') || c == '+' || c == '-';
}

}  // namespace bitmaptext
