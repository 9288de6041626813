// SPDX-License-Identifier: MIT
// The line that C source of pictures gives a byte of a picture one byte wide, the usual
// line of fonts eight pixels wide (format/c_source_lines.hpp): "  0xhh, /* dddddddd */" and
// a newline, the drawing any eight characters but '*' and a newline. Reading it is the
// portable form that the vector kernels for runs of such lines are held to, and that they
// read their last lines with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/c_source_lines.hpp"
#include "pixels/portable_words.hpp"

namespace bitmaptext {

// What each of the line's characters must be: itself, a hexadecimal digit ('h'), or a
// character of the drawing ('d').
inline constexpr const char* byte_line_form = c_source_lines::one_byte_form.data();
inline constexpr std::size_t byte_line_length = c_source_lines::one_byte_line;
static_assert(byte_line_length == 23, "the portable reader's three words cover 23 characters");

// The word of the form's eight characters from `at`: its fixed characters (the others 0), or
// the mask of them.
constexpr std::uint64_t form_word(std::size_t at, bool mask) {
  char eight[9] = {};
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = c_source_lines::one_byte_form[at + i];
    const bool fixed = c != 'h' && c != 'd';
    eight[i] = fixed ? (mask ? '\xff' : c) : '\0';
  }
  return portable::word_of(eight);
}

// The value of a hexadecimal digit, or 16 for any other character.
inline constexpr std::array<unsigned char, 256> hex_digit_values = [] {
  std::array<unsigned char, 256> table{};
  for (auto& d : table) d = 16;
  for (unsigned c = 0; c < 10; ++c) table['0' + c] = static_cast<unsigned char>(c);
  for (unsigned c = 0; c < 6; ++c) {
    table['a' + c] = table['A' + c] = static_cast<unsigned char>(10 + c);
  }
  return table;
}();

namespace portable {

// Whether byte_line_length characters at p are such a line; its byte to out if so. Three
// words, which hold the fixed characters and the drawing between them.
inline bool read_byte_line(const char* p, std::uint8_t* out) {
  const std::uint64_t head = load_word(p), middle = load_word(p + 8), tail = load_word(p + 15);
  // The fixed characters, the others masked out: "  0x", ", " and "/* ", then " */\n".
  constexpr std::uint64_t head_mask = form_word(0, true), middle_mask = form_word(8, true);
  constexpr std::uint64_t tail_mask = form_word(15, true);
  if ((head & head_mask) != form_word(0, false) || (middle & middle_mask) != form_word(8, false) ||
      (tail & tail_mask) != form_word(15, false)) {
    return false;
  }
  // The drawing: middle's last five characters and tail's first three (and one more that
  // middle holds too), with the fixed ones made '.' so that they match neither '*' nor a
  // newline.
  const std::uint64_t dots = word_of("........");
  const std::uint64_t drawing_a = (middle & ~middle_mask) | (dots & middle_mask);
  const std::uint64_t drawing_b = (tail & ~tail_mask) | (dots & tail_mask);
  if ((char_in(drawing_a, '*') | char_in(drawing_a, '\n') | char_in(drawing_b, '*') |
       char_in(drawing_b, '\n')) != 0) {
    return false;
  }
  const unsigned high = hex_digit_values[static_cast<unsigned char>(p[4])];
  const unsigned low = hex_digit_values[static_cast<unsigned char>(p[5])];
  if ((high | low) > 15) return false;
  *out = static_cast<std::uint8_t>(high << 4 | low);
  return true;
}

// The leading such lines of the count characters at in, at most room of them: their bytes
// to out, and how many.
inline std::size_t read_byte_lines(const char* in, std::size_t count, std::uint8_t* out,
                                   std::size_t room) {
  std::size_t n = 0;
  while (n < room && count - byte_line_length * n >= byte_line_length &&
         read_byte_line(in + byte_line_length * n, out + n)) {
    ++n;
  }
  return n;
}

}  // namespace portable
}  // namespace bitmaptext
