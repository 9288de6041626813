// SPDX-License-Identifier: MIT
// The lines of bytes in the C source of pictures (bitmaptext carray and uncarray): the one
// definition that the writer, the reader and the kernels that read runs of such lines are
// all built from. A line holds some of a picture's bytes, each "0xhh, ", after an indent,
// and the picture's row drawn beside them in a comment; lines without a row to draw end at
// the last byte's comma.
//   "  0x3c, 0x00, /* ..####.......... */"
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace bitmaptext::c_source_lines {

inline constexpr std::string_view indent = "  ";
inline constexpr std::string_view byte_start = "0x";  // then two lowercase hexadecimal digits
inline constexpr std::string_view after_byte = ", ";
inline constexpr std::string_view drawing_start = "/* ";
inline constexpr std::string_view drawing_end = " */\n";
inline constexpr std::size_t byte_text = 6;  // "0xhh, "

// A line of n bytes with a drawing of d characters; one without a drawing.
constexpr std::size_t drawn_length(std::size_t n, std::size_t d) {
  return indent.size() + byte_text * n + drawing_start.size() + d + drawing_end.size();
}
constexpr std::size_t plain_length(std::size_t n) {
  return indent.size() + byte_text * n;  // the last space is the newline
}

// The usual line of fonts eight pixels wide, one byte: what each of its characters must be,
// itself, a hexadecimal digit ('h') or a character of the drawing ('d'), which is any but
// '*' and a newline.
inline constexpr std::size_t one_byte_line = drawn_length(1, 8);
inline constexpr std::array<char, one_byte_line + 1> one_byte_form = [] {
  std::array<char, one_byte_line + 1> form{};
  std::size_t at = 0;
  const auto put = [&](std::string_view text) {
    for (const char c : text) form[at++] = c;
  };
  put(indent), put(byte_start), put("hh"), put(after_byte), put(drawing_start), put("dddddddd");
  put(drawing_end);
  return form;
}();

}  // namespace bitmaptext::c_source_lines
