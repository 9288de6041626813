// SPDX-License-Identifier: MIT
// The encoder's steps for one picture's text, for whoever reads many pictures from one text:
// the header line, then the stream it announces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion.hpp"
#include "conversion/line_buffer.hpp"
#include "format/header_rules.hpp"
#include "format/header_scan.hpp"
#include "io/line_reader.hpp"

namespace bitmaptext {

// The header line, scanned; its first characters are kept for the line buffer, which they
// fill first.
struct header_line {
  header_scanner scan;
  // A view into the reader's buffer, valid until its next read; into `kept` where the line
  // went on past what the reader holds of it at once.
  std::string_view start;
  std::string kept;
  // The line went on past `start`.
  bool longer = false;
  // Where the line goes on, past `start`, after its eighth number with other than blanks:
  // that character's column, from 1; 0 where it does not.
  std::uint64_t goes_on_at = 0;
  // The line is the memo's, and was checked as that.
  bool repeated = false;

  header_line() = default;
  // Ready for another line.
  void reset() {
    scan = {};
    start = {};
    kept.clear();
    longer = false;
    goes_on_at = 0;
    repeated = false;
  }
  header_line(const header_line&) = delete;
  header_line& operator=(const header_line&) = delete;
};

// The header lines' reader keeps the last line it accepted, for a reader of many pictures:
// a font's glyphs mostly share one header line, whose numbers are then scanned once.
struct header_memo {
  std::string line;
  header_scanner scan;
  bool kept = false;
};

// The header line is stored in the line buffer too, before its row width is known, so
// enough of it is kept for the widest row there is, and a few more: a longer line is told
// by them, and strict rules name the character that makes a row too long. The readers'
// longest line.
inline constexpr std::size_t header_limit = 8 * max_row_bytes + 4;

// Reads and checks the header line by the encoder's rules: whether the body it announces can
// be written. A line the same as the memo's takes its numbers from there.
failure read_header_line(line_reader& in, header_line& header, header_memo* memo = nullptr);

// The failure that a header problem is, as the conversions report it.
failure header_failure(const header_problem& problem);

// What a picture's rows are held to beyond the encoder's own reading.
struct row_rules {
  // Rows of "#" and "." only, none longer than the picture, and no line a merge left (which
  // refuses at once; the others are told in rows_read::strict); a short row is clear past
  // its end, whatever the clear width.
  bool strict = false;
  // The rows are the text's lines alone: where the text ends first, no rows are made from
  // the line buffer, since the caller refuses the picture.
  bool exact_rows = false;
  // A short row is clear past its end, whatever the clear width, however lenient the rest:
  // a font's glyph, whose header's first number is its width.
  bool clear_short_rows = false;
};

struct rows_read {
  failure failed;
  // The row lines the text held for the picture before it ended, at most its row count; for
  // a refused row, its place among them, from 0.
  std::uint64_t lines = 0;
  // The first row that the strict rules refuse but the lenient ones read, and its place: a
  // caller goes on and tells it only where the text holds no refusal of its shape, which
  // says more (a line lost shows first as a header line read as a row).
  failure strict{};
  std::uint64_t strict_row = 0;
};

// Writes the stream that a checked header line announces: the header, then its row count of
// rows from the lines that follow, each line read by the encoder's rules into `buffer`, which
// is made ready for the picture first. The output must hold a row.
rows_read encode_body(line_reader& in, output_stream& out, const header_line& header,
                      line_buffer& buffer, const row_rules& rules = {});

// The rows alone, as encode_body writes them after the header: for a container that keeps
// its pictures' rows without the stream's header (a font).
rows_read encode_picture_rows(line_reader& in, output_stream& out, const header_line& header,
                              line_buffer& buffer, const row_rules& rules = {});

// A line that a merge leaves around conflicting lines: seven or more of one marker character
// (git's conflict-marker-size), then the end of the line or a space and a label.
bool is_conflict_marker(const char* chars, std::size_t length);

// Strict rules for a header line: its eight numbers alone, with blanks around them. The
// failure names the column; none when the line is as it should be.
failure strict_header_failure(const header_line& header);

}  // namespace bitmaptext
