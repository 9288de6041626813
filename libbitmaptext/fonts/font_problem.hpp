// SPDX-License-Identifier: MIT
// What makes a font file, or the text of one, refused: the kind, its place and the numbers
// its diagnostic needs. The program frame turns it into words.
#pragma once

#include <cstdint>
#include <string_view>

namespace bitmaptext {

struct font_problem {
  enum class kind {
    none,
    // A PSF file, told by byte offset.
    psf_header_cut_short,  // count: header bytes there are; of: the header's size
    psf_header_size,       // count: its headersize (only 32 is read)
    psf_glyph_size,        // count: its charsize; of: height x row bytes
    psf_glyph_too_large,   // count: width; of: height
    psf_glyphs_cut_short,  // glyph: the glyph cut short; of: the glyphs the header holds
    psf_table_cut_short,   // glyph: the glyph whose Unicode entry is cut short
    psf_table_not_utf8,    // glyph: the glyph whose entry holds bytes that are not UTF-8
    psf_bytes_after,       // count: the bytes after the font
    // A BDF file, told by line and column.
    bdf_no_newline,       // the last line lacks its newline
    bdf_carriage_return,  // a line holds a carriage return
    bdf_number_line,      // a line of numbers outside a bitmap
    bdf_marker_line,      // a line that reads as a merge's conflict marker
    bdf_no_bbx,           // a BITMAP whose glyph has no BBX before it
    bdf_bbx_unreadable,   // a BBX line without a width and height of 0 to 65535
    bdf_not_hex,          // a bitmap row with a character that is not a hex digit
    bdf_row_length,       // count: the row's digits; of: the digits BBX's width needs
    bdf_row_count,        // count: the bitmap's rows; of: BBX's height
    bdf_mixed_case,       // a hex letter in the other case than the file's first one
    bdf_cut_short,        // line: the BITMAP line of the glyph the file ends in; glyph
    bdf_chars_count,      // count: CHARS's number; of: the glyphs there are
    // The text of a font.
    text_field,             // name: the field expected at the column
    text_number,            // name: the field whose number is expected; of: its largest
    text_line_goes_on,      // the container's line goes on past its fields
    text_glyph_count,       // name: the field; count: its number; of: the glyphs the text holds
    text_psf1_glyph_count,  // count: the glyphs the text holds (mode's bit 1 says 256 or 512)
    text_psf_glyph_size,    // count: charsize; of: height x row bytes
    text_psf_header_size,   // count: headersize (only 32 is written)
    text_picture_shape,     // count, of, third: the width, height and row bytes a glyph has
    text_unicode,           // a unicode line's value at the column is neither U+hex nor ";"
    text_unicode_range,     // of: the largest code point the font stores
    text_unicode_no_table,  // a unicode line in a font that its header gives no table
    text_unicode_twice,     // a second unicode line before one glyph
    text_psf_line,          // neither a unicode line nor a glyph's header line
    text_picture_outside,   // a picture's header line outside a glyph's BITMAP
    text_no_picture,        // a BITMAP line not followed by a picture
    text_no_endchar,        // a glyph's picture not followed by ENDCHAR
    text_ends_in_glyph,     // the text ends after a BITMAP line
  };
  kind what = kind::none;
  std::uint64_t line = 0;    // from 1, for a text (a BDF file, or a font's text)
  std::uint64_t column = 0;  // from 1; 0 for the line as a whole
  std::uint64_t offset = 0;  // for a PSF file, the byte where the font stops being whole
  std::uint64_t glyph = 0;   // from 1
  std::uint64_t count = 0;
  std::uint64_t of = 0;
  std::uint64_t third = 0;
  // A BDF file: the glyphs that are whole before the problem, and the line where the last
  // of them ends.
  std::uint64_t whole_glyphs = 0, whole_to_line = 0;
  // A BDF line's problem found in the text of the font, not in the file.
  bool in_text = false;
  std::string_view name{};  // a field's name, as the font's header names it

  explicit operator bool() const { return what != kind::none; }
};

}  // namespace bitmaptext
