// SPDX-License-Identifier: MIT
#include "frame/font_words.hpp"

#include <string>
#include <utility>

#include "frame/picture_words.hpp"
#include "frame/report.hpp"

namespace bitmaptext {
namespace {

// Words what stops a font, or the text of one, from being converted. font_file_outcome first hands
// a failure that is not about fonts to picture_file_outcome. It then tries psf_words, which tells
// a problem by byte offset, and takes an empty answer to mean that the problem belongs to
// line_words, which leaves the place to the line and column of the message. The two functions
// split the kinds of font_problem between them, and each returns an empty string for a kind it has
// no case for.
std::string number(std::uint64_t n) {
  return std::to_string(n);
}

// A problem of a PSF file, told by byte.
std::string psf_words(const font_problem& p) {
  using kind = font_problem::kind;
  const std::string at = "not a whole font from byte " + number(p.offset) + ": ";
  switch (p.what) {
    case kind::psf_header_cut_short:
      return at + "its header has " + number(p.count) + " of " + number(p.of) + " bytes";
    case kind::psf_header_size:
      return at + "headersize " + number(p.count) + ", and the text holds only a header of 32";
    case kind::psf_glyph_size:
      // For a glyph 16 rows high with 1 byte a row, p.of is 16: a charsize of 15 reads "charsize
      // 15, not height x row bytes, 16".
      return at + "charsize " + number(p.count) + ", not height x row bytes, " + number(p.of);
    case kind::psf_glyph_too_large:
      return at + "glyphs of " + number(p.count) + " x " + number(p.of) +
             " pixels, past a picture's 65535";
    case kind::psf_glyphs_cut_short:
      return "the glyphs stop at byte " + number(p.offset) + ": glyph " + number(p.glyph) + " of " +
             number(p.of) + " is cut short";
    case kind::psf_table_cut_short:
      return "the Unicode table stops at byte " + number(p.offset) + ": the entry of glyph " +
             number(p.glyph) + " is cut short";
    case kind::psf_table_not_utf8:
      return "the Unicode table stops at byte " + number(p.offset) + ": the entry of glyph " +
             number(p.glyph) + " is not UTF-8 there";
    case kind::psf_bytes_after:
      return "not a whole font from byte " + number(p.offset) + ": " + number(p.count) +
             " bytes after its glyphs and Unicode table";
    // The empty string is the signal to font_file_outcome to ask line_words. A PSF kind without a
    // case here would go there too, and find no words there either.
    default:
      return {};
  }
}

// A problem of a BDF file or of a font's text, told by line.
std::string line_words(const font_problem& p) {
  using kind = font_problem::kind;
  const std::string name(p.name);
  switch (p.what) {
    case kind::bdf_no_newline:
      return "the last line has no newline";
    case kind::bdf_carriage_return:
      return "a carriage return; the text holds lines that end in a newline alone";
    case kind::bdf_number_line:
      return "a line of numbers outside a glyph's BITMAP";
    case kind::bdf_marker_line:
      return "a line that reads as a merge's conflict marker";
    case kind::bdf_no_bbx:
      return "a BITMAP whose glyph has no BBX before it";
    case kind::bdf_bbx_unreadable:
      return "a BBX without a width and a height of 0 to 65535";
    case kind::bdf_not_hex:
      return "not a hex digit, in a BITMAP row";
    case kind::bdf_row_length:
      // BDF pads a row to whole bytes, so a glyph 9 pixels wide needs 2 bytes, which are 4 hex
      // digits; a row of 3 digits is told as 3 where 4 are needed.
      return "a BITMAP row of " + number(p.count) + " hex digits, where the glyph's BBX needs " +
             number(p.of);
    case kind::bdf_row_count:
      return "row " + number(p.count) + " of a BITMAP whose glyph's BBX has " + number(p.of);
    case kind::bdf_mixed_case:
      return "a hex letter in the other case than the file's first; the text holds one case";
    case kind::bdf_cut_short:
      return "the glyphs stop here: the file ends in the BITMAP of glyph " + number(p.glyph);
    // Two kinds share the wording: p.count is what the file claims, p.of is what was found, and
    // only the noun differs, font or text.
    case kind::bdf_chars_count:
    case kind::text_glyph_count:
      return name + " says " + number(p.count) + " glyphs, and the " +
             (p.what == kind::bdf_chars_count ? "font" : "text") + " holds " + number(p.of);
    case kind::text_field:
      return "\"" + name + "\" expected";
    case kind::text_number:
      return "the number of " + name + " expected, 0 to " + number(p.of);
    case kind::text_line_goes_on:
      return "the line goes on after its fields";
    case kind::text_psf1_glyph_count:
      return "mode says " + number(p.count) +
             " glyphs (512 where its bit 0 is set, else 256), and the " + "text holds " +
             number(p.of);
    case kind::text_psf_glyph_size:
      return "charsize " + number(p.count) + ", not height x row bytes, " + number(p.of);
    case kind::text_psf_header_size:
      return "headersize " + number(p.count) + ", and a font's text holds only a header of 32";
    case kind::text_picture_shape:
      // Spells out the eight numbers of the picture's header line: 8, 16 and 1 give "8 16 1 0 0 0
      // 0 0".
      return "a glyph here is a picture of " + number(p.count) + " " + number(p.of) + " " +
             number(p.third) + " 0 0 0 0 0";
    case kind::text_unicode:
      return "neither a code point, U+ and hex digits, nor \";\"";
    case kind::text_unicode_range:
      return "a code point past the font's last, U+" + [&] {
        std::string hex;
        // Takes the lowest four bits first and puts each digit in front of those before it:
        // 0x10FFFF gives F four times, then 0, then 1, and reads 10FFFF.
        for (std::uint64_t v = p.of; v != 0; v >>= 4) hex.insert(0, 1, "0123456789ABCDEF"[v & 15]);
        return hex;
      }();
    case kind::text_unicode_no_table:
      return "a unicode line, and the font's header gives it no Unicode table";
    case kind::text_unicode_twice:
      return "a second unicode line for one glyph";
    case kind::text_psf_line:
      return "neither a unicode line nor a glyph's picture";
    case kind::text_picture_outside:
      return "a picture outside a glyph's BITMAP";
    case kind::text_no_picture:
      return "a BITMAP line not followed by its glyph's picture";
    case kind::text_no_endchar:
      return "ENDCHAR expected after the glyph's picture";
    case kind::text_ends_in_glyph:
      return "the text ends in a glyph, after its BITMAP line";
    default:
      return {};
  }
}

}  // namespace

outcome font_file_outcome(const font_failure& failed) {
  if (failed.file.failed.what != failure::kind::font_refused) {
    return picture_file_outcome(failed.file);
  }
  const font_problem& p = failed.font;
  outcome done;
  done.status = exit_status::refused;
  if (std::string words = psf_words(p); !words.empty()) {
    // Line and column are 0 because a PSF file is binary; its words already name the byte.
    done.said.push_back({diagnostic::subject::input, {}, 0, 0, std::move(words)});
    return done;
  }
  std::string words = line_words(p);
  // A BDF file that is refused says how far its glyphs are whole.
  if (!p.in_text && p.what < font_problem::kind::text_field &&
      p.what != font_problem::kind::bdf_cut_short &&
      p.what != font_problem::kind::bdf_chars_count) {
    words += p.whole_glyphs == 0 ? "; no glyph is whole before it"
                                 : "; the glyphs are whole to glyph " + number(p.whole_glyphs) +
                                       ", on line " + number(p.whole_to_line);
  }
  done.said.push_back({diagnostic::subject::input, {}, p.line, p.column, std::move(words)});
  return done;
}

}  // namespace bitmaptext
