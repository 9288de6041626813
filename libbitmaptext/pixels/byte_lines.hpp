// SPDX-License-Identifier: MIT
// The line that C source of pictures gives a byte of a picture one byte wide, the usual
// line of fonts eight pixels wide: "  0xhh, /* dddddddd */" and a newline, the drawing any
// eight characters but '*' and a newline. Reading it is the portable form that the vector
// kernels for runs of such lines are held to, and that they read their last lines with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pixels/portable_words.hpp"

namespace bitmaptext {

// What each of the line's characters must be: itself, a hexadecimal digit ('h'), or a
// character of the drawing ('d').
inline constexpr char byte_line_form[] = "  0xhh, /* dddddddd */\n";
inline constexpr std::size_t byte_line_length = sizeof byte_line_form - 1;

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
  const std::uint64_t head_mask = word_of("\xff\xff\xff\xff\0\0\xff\xff");
  const std::uint64_t middle_mask = word_of("\xff\xff\xff\0\0\0\0\0");
  const std::uint64_t tail_mask = word_of("\0\0\0\0\xff\xff\xff\xff");
  if ((head & head_mask) != word_of("  0x\0\0, ") ||
      (middle & middle_mask) != word_of("/* \0\0\0\0\0") ||
      (tail & tail_mask) != word_of("\0\0\0\0 */\n")) {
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
