// SPDX-License-Identifier: MIT
#include "format/bitmap_header.hpp"

#include <charconv>

namespace bitmaptext {

// Joins the words in decimal; eight of 65535, seven spaces and the newline fill max_header_line
// exactly, so to_chars always has room.
std::size_t write_header_line(const bitmap_header& header, char* out) {
  char* p = out;
  for (std::size_t i = 0; i < header_words; ++i) {
    if (i != 0) *p++ = ' ';
    p = std::to_chars(p, out + max_header_line, header.words[i]).ptr;
  }
  *p++ = '\n';
  return static_cast<std::size_t>(p - out);
}

}  // namespace bitmaptext
