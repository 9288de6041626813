// SPDX-License-Identifier: MIT
#include "fonts/bdf.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "fonts/font_fields.hpp"
#include "fonts/glyph_pictures.hpp"

namespace bitmaptext {
namespace {

// Turns a BDF font into text in which each glyph's bitmap is a picture, and turns that text back
// into BDF. Towards text, walk passes over the file twice: first without output, to check it and
// learn the case of its hex letters, then to write, so that a refused font writes nothing. The
// case goes into the text's first line, from which pack_bdf chooses its digits. font_lines holds
// the lines outside bitmaps to the same rules in both directions, and its latest BBX gives the
// shape that the next bitmap must have.
constexpr std::string_view upper_digits = "0123456789ABCDEF", lower_digits = "0123456789abcdef";

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// A decimal number of 0 to `largest` at `at`, after blanks; `at` moves past it.
bool read_number(std::string_view line, std::size_t& at, std::uint64_t largest,
                 std::uint64_t& value) {
  while (at < line.size() && is_blank(line[at])) ++at;
  const std::size_t start = at;
  value = 0;
  // The bound is tested before each digit, so with a largest of 65535 the digits of 65536 are all
  // taken and the return below refuses the value.
  while (at < line.size() && line[at] >= '0' && line[at] <= '9' && value <= largest) {
    value = value * 10 + static_cast<std::uint64_t>(line[at++] - '0');
  }
  // Takes "12" and "12 " but refuses "12x", "-3" and a line with no digits left.
  return at > start && value <= largest && (at == line.size() || is_blank(line[at]));
}

// What the lines outside the bitmaps say that the glyphs are held to, alike in a file and
// in its text: the glyphs' count and each one's BBX.
struct font_lines {
  std::uint64_t glyphs = 0;
  // Cleared at each STARTCHAR, so that a glyph without a BBX is not given the shape of the one
  // before it.
  bool has_bbx = false;
  glyph_shape shape;
  bool has_chars = false;
  std::uint64_t chars = 0, chars_line = 0, chars_column = 0;

  // Takes a line that is not a bitmap's; a problem where it is not one the text can hold.
  font_problem note(std::string_view line, std::uint64_t line_number) {
    // walk has refused such a line before it calls here, so this test serves the lines that
    // pack_bdf reads.
    if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos) {
      return {font_problem::kind::bdf_carriage_return, line_number, cr + 1};
    }
    // Its text would hold a merge's conflict marker, which pack refuses as one.
    if (is_conflict_marker(line.data(), line.size())) {
      return {font_problem::kind::bdf_marker_line, line_number};
    }
    // A number at the start of a line is how pack_bdf knows a picture, so a font line that starts
    // with one could not be told from it.
    if (starts_with_number(line)) return {font_problem::kind::bdf_number_line, line_number};
    const std::string_view word = first_word(line);
    if (word == "STARTCHAR") {
      ++glyphs;
      has_bbx = false;
    } else if (word == "BBX") {
      std::size_t at = word.size();
      std::uint64_t width = 0, height = 0;
      // Just the width and height are read; whatever follows them on the line is carried along as
      // it stands.
      if (!read_number(line, at, 0xFFFF, width) || !read_number(line, at, 0xFFFF, height)) {
        return {font_problem::kind::bdf_bbx_unreadable, line_number};
      }
      has_bbx = true;
      // Rows are padded to whole bytes: a width of 9 takes 2 bytes, a width of 0 takes none.
      shape = {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
               static_cast<std::uint16_t>((width + 7) / 8)};
    } else if (word == "CHARS") {
      std::size_t at = word.size();
      while (at < line.size() && is_blank(line[at])) ++at;
      // The column, from 1, where the number starts: 7 for "CHARS 95". end() points its diagnostic
      // there.
      chars_column = at + 1;
      has_chars = read_number(line, at, ~std::uint64_t{0} / 10, chars);
      chars_line = line_number;
    }
    return {};
  }

  // The whole font's lines have been taken.
  font_problem end(font_problem::kind disagrees) const {
    // Without a readable CHARS line there is no count to hold the glyphs to.
    if (!has_chars || chars == glyphs) return {};
    font_problem problem{disagrees, chars_line, chars_column};
    problem.name = "CHARS", problem.count = chars, problem.of = glyphs;
    return problem;
  }
};

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One pass over the file's lines: with no output, it checks the file and finds the case of
// its hex letters ('A' or 'a', 0 for none); with output, it writes the text. `whole` counts
// the glyphs whose ENDCHAR has been read, and `whole_line` is the last one's line.
font_problem walk(const std::uint8_t* file, std::size_t size, char& letters, output_stream* out,
                  std::uint64_t& whole, std::uint64_t& whole_line,
                  const glyph_sink* take = nullptr) {
  // The checking pass has neither a stream nor a sink, so it keeps no bitmap bytes.
  const bool decode = out != nullptr || take != nullptr;
  const char* text = reinterpret_cast<const char*>(file);
  font_lines lines;
  header_line_writer header_lines;
  std::vector<std::uint8_t> rows;  // the glyph's bitmap, as bytes
  bool in_bitmap = false;
  std::uint64_t bitmap_line = 0, row = 0, line_number = 0;
  for (std::size_t at = 0; at < size;) {
    const void* newline = std::memchr(text + at, '\n', size - at);
    ++line_number;
    // The text puts a newline after each line it copies, so a last line without one would not come
    // back as it was.
    if (newline == nullptr) return {font_problem::kind::bdf_no_newline, line_number};
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(newline) - text);
    const std::string_view line(text + at, end - at);
    at = end + 1;
    if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos) {
      return {font_problem::kind::bdf_carriage_return, line_number, cr + 1};
    }
    if (in_bitmap && first_word(line) != "ENDCHAR") {
      const glyph_shape& shape = lines.shape;
      // Tested before the row is decoded, since rows has room for exactly the height that BBX
      // gave.
      if (row == shape.height) {
        font_problem more{font_problem::kind::bdf_row_count, line_number};
        more.count = row + 1, more.of = shape.height;
        return more;
      }
      for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (digit_value(c) < 0) return {font_problem::kind::bdf_not_hex, line_number, i + 1};
        // In ASCII the letters lie above '9', and the lower-case ones above the upper-case. Digits
        // say nothing about case, so a font without letters leaves letters at 0. One letter of the
        // other case refuses the font, as the text records a single case for all of it.
        if (c > '9') {
          const char letter_case = c >= 'a' ? 'a' : 'A';
          if (letters == 0) letters = letter_case;
          if (letters != letter_case) {
            return {font_problem::kind::bdf_mixed_case, line_number, i + 1};
          }
        }
      }
      // Two digits make a byte, so a glyph 9 wide needs 4 digits in each row. This comes before
      // the decoding, which takes row_bytes pairs from the line without looking at its length.
      if (line.size() != 2 * std::size_t{shape.row_bytes}) {
        font_problem length{font_problem::kind::bdf_row_length, line_number};
        length.count = line.size(), length.of = 2 * std::size_t{shape.row_bytes};
        return length;
      }
      if (decode) {
        std::uint8_t* bytes = rows.data() + row * shape.row_bytes;
        for (std::size_t i = 0; i < shape.row_bytes; ++i) {
          // "1F" gives 1 << 4 | 15, which is 31. The loop above has ruled out the -1 of a
          // character that is not a digit.
          bytes[i] = static_cast<std::uint8_t>(digit_value(line[2 * i]) << 4 |
                                               digit_value(line[2 * i + 1]));
        }
      }
      ++row;
      continue;
    }
    // Inside a bitmap the one line that gets this far is ENDCHAR, which must find all the rows
    // read.
    if (in_bitmap) {
      if (row != lines.shape.height) {
        font_problem fewer{font_problem::kind::bdf_row_count, line_number};
        fewer.count = row, fewer.of = lines.shape.height;
        return fewer;
      }
      in_bitmap = false;
      ++whole;
      whole_line = line_number;
      if (take != nullptr) (*take)(lines.shape, rows.data());
      // The picture goes out before the ENDCHAR line is copied below, which puts it between BITMAP
      // and ENDCHAR, where pack_bdf looks for it.
      if (out != nullptr) {
        if (const failure shown = show_glyph(lines.shape, rows.data(), *out, header_lines)) {
          return {};
        }
      }
    } else if (font_problem problem = lines.note(line, line_number)) {
      return problem;
    }
    if (out != nullptr) {
      out->write(line.data(), line.size());
      out->put('\n');
      // A failed write is no problem of the font: the stream holds the error, and the caller has
      // to ask it.
      if (out->failed()) return {};
    }
    if (first_word(line) == "BITMAP") {
      if (!lines.has_bbx) return {font_problem::kind::bdf_no_bbx, line_number};
      in_bitmap = true;
      bitmap_line = line_number;
      row = 0;
      // Bytes of an earlier glyph may remain here, but ENDCHAR is accepted only once each row has
      // been written over.
      if (decode) rows.resize(static_cast<std::size_t>(lines.shape.bytes()));
    }
  }
  // The file ended before ENDCHAR; the line reported is that of the BITMAP left open.
  if (in_bitmap) {
    font_problem cut{font_problem::kind::bdf_cut_short, bitmap_line};
    cut.glyph = lines.glyphs;
    return cut;
  }
  return lines.end(font_problem::kind::bdf_chars_count);
}

// Writes each packed row of a glyph as hex digits, and a newline.
void write_hex_rows(const std::uint8_t* bytes, const glyph_shape& shape, std::string_view digits,
                    output_stream& out) {
  const std::size_t width = 2 * std::size_t{shape.row_bytes};
  // A glyph of width 0 still gets a newline for each row, and walk reads these back as rows of no
  // digits.
  for (std::size_t r = 0; r < shape.height && !out.failed(); ++r) {
    char* line = out.reserve(width + 1);
    for (std::size_t i = 0; i < shape.row_bytes; ++i) {
      const std::uint8_t byte = *bytes++;
      line[2 * i] = digits[byte >> 4];
      line[2 * i + 1] = digits[byte & 0xF];
    }
    line[width] = '\n';
    out.commit(width + 1);
  }
}

}  // namespace

bool is_bdf(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::string_view start = "STARTFONT";
  // The size is compared first, so that memcmp does not read past the end of a shorter file.
  return size >= start.size() && std::memcmp(bytes, start.data(), start.size()) == 0;
}

font_problem show_bdf(const std::uint8_t* file, std::size_t size, output_stream& out) {
  char letters = 0;
  std::uint64_t whole = 0, whole_line = 0;
  if (font_problem problem = walk(file, size, letters, nullptr, whole, whole_line)) {
    problem.whole_glyphs = whole, problem.whole_to_line = whole_line;
    return problem;
  }
  // A font without hex letters is marked upper, which changes nothing, as its digits are the same
  // in both cases.
  const std::string_view first = letters == 'a' ? "BDF hex lower\n" : "BDF hex upper\n";
  out.write(first.data(), first.size());
  return walk(file, size, letters, &out, whole, whole_line);
}

// The first walk checks the whole font, so take gets no glyph of a refused one. The bytes passed
// to take lie in a buffer that the next glyph reuses and that goes when the walk returns, so take
// must copy what it wants to keep.
font_problem bdf_glyphs(const std::uint8_t* file, std::size_t size, const glyph_sink& take) {
  char letters = 0;
  std::uint64_t whole = 0, whole_line = 0;
  if (font_problem problem = walk(file, size, letters, nullptr, whole, whole_line)) {
    problem.whole_glyphs = whole, problem.whole_to_line = whole_line;
    return problem;
  }
  return walk(file, size, letters, nullptr, whole, whole_line, &take);
}

// Copies the lines outside bitmaps once they are checked, and after each BITMAP line reads a
// picture and writes its rows as hex. It writes as it reads, so a problem can turn up when earlier
// lines are already in out; a caller that must write nothing for a refused text has to run it once
// beforehand to check. When it returns font_refused, problem holds the details.
file_failure pack_bdf(line_reader& in, output_stream& out, const row_rules& rules,
                      font_problem& problem) {
  glyph_reader glyphs(rules);
  line_view line;
  glyphs.next_line(in, header_limit, line);
  const std::string_view first(line.chars, line.length);
  const bool lower = first == "BDF hex lower";
  {
    field_reader fields(first, 1, problem);
    fields.word("BDF");
    fields.word("hex");
    fields.word(lower ? "lower" : "upper");
    fields.end(line.rest_pending);
    if (line.rest_pending) in.skip_rest();
    if (problem) return {failure{failure::kind::font_refused}};
  }
  // The font is told by its first bytes when it is shown again.
  if (in.peek(9) != "STARTFONT") {
    problem = {font_problem::kind::text_field, 2, 1};
    problem.name = "STARTFONT";
    return {failure{failure::kind::font_refused}};
  }
  const std::string_view digits = lower ? lower_digits : upper_digits;
  font_lines lines;
  output_stream rows(~std::size_t{0} >> 1);  // a glyph's packed rows
  while (glyphs.next_line(in, header_limit, line)) {
    const std::string_view seen(line.chars, line.length);
    if (is_conflict_marker(line.chars, line.length)) {
      return {{failure::kind::conflict_marker, 0, 0, 0, 1}, glyphs.line(), 0, 0};
    }
    if (font_problem noted = lines.note(seen, glyphs.line())) {
      problem = noted;
      problem.in_text = true;
      if (problem.what == font_problem::kind::bdf_number_line) {
        problem.what = font_problem::kind::text_picture_outside;
      }
      return {failure{failure::kind::font_refused}};
    }
    const bool bitmap = first_word(seen) == "BITMAP";
    out.write(line.chars, line.length);
    if (line.rest_pending) {
      // The start of a long line is already written; the rest follows it here, ahead of the
      // newline.
      in.skip_rest([&](const char* chars, std::size_t count) { out.write(chars, count); });
    }
    out.put('\n');
    if (!bitmap) continue;
    // Without this, the picture would be held to the shape left by an earlier glyph.
    if (!lines.has_bbx) {
      problem = {font_problem::kind::bdf_no_bbx, glyphs.line()};
      problem.in_text = true;
      return {failure{failure::kind::font_refused}};
    }
    // Peeked, not taken, since the glyph reader has to read this line from its start. Cutting at
    // the newline keeps a short line from running into the next.
    std::string_view next = in.peek(8);
    next = next.substr(0, next.find('\n'));
    if (in.peek(1).empty()) {
      problem = {font_problem::kind::text_ends_in_glyph, glyphs.line()};
      return {failure{failure::kind::font_refused}};
    }
    // A conflict marker is let through here, so that it is not reported as a missing picture.
    if (!is_conflict_marker(next.data(), next.size()) && !starts_with_number(next)) {
      problem = {font_problem::kind::text_no_picture, glyphs.line() + 1};
      return {failure{failure::kind::font_refused}};
    }
    // write_hex_rows reads from the start of what is held, so the previous glyph's rows must go
    // first.
    rows.clear_held();
    if (file_failure failed = glyphs.read(in, rows, lines.shape, problem)) return failed;
    write_hex_rows(reinterpret_cast<const std::uint8_t*>(rows.held()), lines.shape, digits, out);
    // "ENDCHAR" and one more character: the end of the line, or a blank.
    std::string_view after = in.peek(8);
    // The line is just looked at; the next turn of the loop takes it and copies it like the
    // others.
    if (first_word(after.substr(0, after.find('\n'))) != "ENDCHAR") {
      problem = {font_problem::kind::text_no_endchar, glyphs.line() + 1};
      return {failure{failure::kind::font_refused}};
    }
  }
  // A read error also ends the loop, so it is reported ahead of the count, which would blame the
  // text for glyphs that were not read.
  if (in.error() != 0) return {failure::read(in.error())};
  problem = lines.end(font_problem::kind::text_glyph_count);
  if (problem) return {failure{failure::kind::font_refused}};
  if (out.failed()) return {failure::write(out.error())};
  return glyphs.strict();
}

}  // namespace bitmaptext
