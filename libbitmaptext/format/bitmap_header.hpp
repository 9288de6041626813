// SPDX-License-Identifier: MIT
// The header of a packed bitmap stream: eight unsigned 16-bit words, big-endian on the wire.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bitmaptext {

inline constexpr std::size_t header_bytes = 16;
inline constexpr std::size_t header_words = 8;
// "65535 " eight times, less the last space, plus the newline.
inline constexpr std::size_t max_header_line = 48;

struct bitmap_header {
  std::array<std::uint16_t, header_words> words{};

  // Word 0: how many leading line positions the encoder clears before each row line.
  std::uint16_t clear_width() const { return words[0]; }
  // Word 1: the number of rows in the body.
  std::uint16_t row_count() const { return words[1]; }
  // Word 2: the number of bytes in each row; a row holds 8 x row_bytes pixels.
  std::uint16_t row_bytes() const { return words[2]; }
};

// The high byte comes first.
std::uint16_t read_word(const std::uint8_t* bytes);

// Only the low 16 bits of the value reach the stream, so -1 is stored as FF FF.
void write_word(std::int64_t value, std::uint8_t* bytes);

bitmap_header read_header(const std::uint8_t* bytes);

// The header line of the text picture: the words in decimal, single spaces, a newline.
// Writes at most max_header_line characters and returns how many.
std::size_t write_header_line(const bitmap_header& header, char* out);

}  // namespace bitmaptext
