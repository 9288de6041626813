// SPDX-License-Identifier: MIT
#include "format/bitmap_header.hpp"

#include <charconv>

namespace bitmaptext {

std::uint16_t read_word(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

void write_word(std::int64_t value, std::uint8_t* bytes) {
  const auto low = static_cast<std::uint64_t>(value);
  bytes[0] = static_cast<std::uint8_t>(low >> 8);
  bytes[1] = static_cast<std::uint8_t>(low);
}

bitmap_header read_header(const std::uint8_t* bytes) {
  bitmap_header header;
  for (std::size_t i = 0; i < header_words; ++i) header.words[i] = read_word(bytes + 2 * i);
  return header;
}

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
