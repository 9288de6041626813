// SPDX-License-Identifier: MIT
// The C source of a file of pictures (c_source_write.hpp), hand-edited or not, read back
// into the exact file. What it reads is the layout's name, the bytes, the table of pictures
// (each one's rows, bytes a row, offset and eight header words) and the count; comments are
// skipped, so a drawing beside the bytes is never read. Numbers may be decimal, hexadecimal
// or octal, with any of C's integer suffixes, and every list may end with a comma. Anything
// else is refused with its line, and so is a source whose parts disagree: a table entry
// whose rows or bytes a row are not its header's, an offset that is not where the picture
// before it ends, a count that is not the table's, bytes too many or too few for the
// pictures, or a byte that sets a pixel below its picture in a layout that pads. A refused
// source writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion.hpp"
#include "format/byte_layout.hpp"

namespace bitmaptext {

// Why a source was refused, with the numbers and text its diagnostic needs; the words are
// the program frame's.
struct c_source_refusal {
  enum class kind {
    none,
    unexpected,        // wanted and token: what the source should have; found
    unclosed_comment,  // line: where the comment opens
    not_a_number,      // found: what starts with a digit and is no C integer
    too_large,         // found: the number; limit: the largest allowed there
    unknown_layout,    // found: the name in quotes
    other_layout,      // found: the source's layout; layout: the one asked for
    rows_differ,       // picture; value: its rows; expected: its header[1]
    row_bytes_differ,  // picture; value: its row_bytes; expected: its header[2]
    offset_differs,    // picture; value: its offset; expected: where it starts
    count_differs,     // value: the count; expected: the pictures in the table
    entry_not_zero,    // the count is 0, and the table's one entry, which C needs there, is
                       // not all zeros
    byte_not_zero,     // the pictures take no bytes, and the one byte that C needs there is
                       // not 0
    too_many_bytes,    // expected: the bytes the pictures take; line: the first extra
    too_few_bytes,     // value: the bytes found; expected: the bytes the pictures take
    stray_pixel,       // picture; value: the byte's index; it sets a pixel below the
                       // picture's last row
  };
  // What the source should have had where it was refused as unexpected.
  enum class want {
    token,   // token: exactly this C token
    name,    // token: a name that ends so, its start the same as the other names'
    number,  // an integer literal
    string,  // a string in double quotes
    end,     // nothing more
  };
  kind what = kind::none;
  std::uint64_t line = 0;  // from 1
  want wanted = want::token;
  std::string_view token;
  std::string found;  // text of the source, its first 40 bytes; empty at the end
  std::uint64_t picture = 0, value = 0, expected = 0, limit = 0;
  byte_layout layout = byte_layout::rows;

  explicit operator bool() const { return what != kind::none; }
};

struct c_source_outcome {
  failure failed;  // a failed read or write
  c_source_refusal refused;
};

// Reads the whole source from `text` and, unless it is refused, writes the file to `out`.
// With `layout`, a source in another layout is refused.
c_source_outcome read_c_source(const char* text, std::size_t size, output_stream& out,
                               std::optional<byte_layout> layout = std::nullopt);

// The same from one descriptor to another: the source read whole, the file written through
// an output buffer of options.write bytes (0: the conversion's own).
c_source_outcome read_c_source(int in_fd, int out_fd, std::optional<byte_layout> layout,
                               const io_options& options = {});

}  // namespace bitmaptext
