// SPDX-License-Identifier: MIT
// The C source of a file of pictures (writer.hpp), hand-edited or not, read back into the
// exact file. What it reads is the include guard, the layout's name, the count, the shape's
// numbers, the table of pictures, the header words and the bytes, with any #include lines
// and any words between an array's type and its name or after its declarator (an
// attribute, such as PROGMEM or __code); comments are skipped, so a drawing beside the
// bytes is never read. Numbers may be decimal, hexadecimal or octal, with any of C's
// integer suffixes, and every list may end with a comma. Anything
// else is refused with its line, a line that ends in a backslash too (C joins it to the
// next), and so is a source whose parts disagree: a shape that is not its header's, an
// offset that is not where the picture before it ends, a count that is not the table's,
// bytes too many or too few for the pictures, or a byte that sets a pixel outside its
// picture. A refused source writes nothing. The form that carray wrote up to 1.4.0 is
// read too (form_1_4.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion.hpp"
#include "pixels/layouts.hpp"

namespace bitmaptext {

// Why a source was refused, with the numbers and text its diagnostic needs; the words are
// the program frame's.
struct c_source_refusal {
  enum class kind {
    none,
    unexpected,            // wanted and token: what the source should have; found
    unclosed_comment,      // line: where the comment opens
    line_spliced,          // the line ends in a backslash
    not_a_number,          // found: what starts with a digit and is no C integer
    too_large,             // found: the number; limit: the largest allowed there
    unknown_layout,        // found: the name in quotes
    other_layout,          // found: the source's layout; layout: the one asked for
    guard_differs,         // found: the name #define gives; token: the one #ifndef tests
    rows_differ,           // value: the rows; expected: the header's [1]
    row_bytes_differ,      // value: the bytes a row; expected: the header's [2]
    width_too_large,       // picture; value: the width; expected: 8 x its bytes a row
    picture_bytes_differ,  // value: the bytes a picture; expected: what its shape takes
    headers_not_one,       // value: the headers listed, where all pictures share one
    no_such_header,        // picture; value: its header; expected: the headers listed
    offset_differs,        // picture; value: its offset; expected: where it starts
    count_differs,         // value: the count; expected: the pictures in the table
    entry_not_zero,        // the count is 0, and the one entry, which C needs there, is not all
                           // zeros
    byte_not_zero,         // the pictures take no bytes, and the one byte that C needs there is
                           // not 0
    too_many_bytes,        // expected: the bytes the pictures take; line: the first extra
    too_few_bytes,         // value: the bytes found; expected: the bytes the pictures take
    stray_pixel,           // picture; value: the byte's index; it sets a pixel outside the
                           // picture, below its last row or right of its width
  };
  // What the source should have had where it was refused as unexpected.
  enum class want {
    token,      // token: exactly this C token
    name,       // token: a name that ends so, its start the same as the other names'
    number,     // an integer literal
    string,     // a string in double quotes
    header,     // a header's name, <...> or "..."
    type,       // unsigned char, unsigned short or unsigned long
    end,        // nothing more
    line_end,   // the end of a line that a directive ends
    same_line,  // more of a directive on its line
  };
  kind what = kind::none;
  std::uint64_t line = 0;  // from 1
  want wanted = want::token;
  std::string token;
  std::string found;  // text of the source, its first 40 bytes; empty at the end
  std::uint64_t picture = 0, value = 0, expected = 0, limit = 0;
  byte_layout layout = byte_layout::rows;

  explicit operator bool() const { return what != kind::none; }
};

struct c_source_outcome {
  failure failed;  // a failed read or write
  c_source_refusal refused;
};

// Reads the whole source from in_fd and, unless it is refused, writes the file to out_fd
// through an output buffer of options.write bytes (0: the conversion's own). With `layout`,
// a source in another layout is refused.
c_source_outcome read_c_source(int in_fd, int out_fd, std::optional<byte_layout> layout,
                               const io_options& options = {});

}  // namespace bitmaptext
