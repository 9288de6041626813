// SPDX-License-Identifier: MIT
// The header of a packed bitmap stream: eight unsigned 16-bit words, big-endian on the wire.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
inline std::uint16_t read_word(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Only the low 16 bits of the value reach the stream, so -1 is stored as FF FF.
inline void write_word(std::int64_t value, std::uint8_t* bytes) {
  const auto low = static_cast<std::uint64_t>(value);
  bytes[0] = static_cast<std::uint8_t>(low >> 8);
  bytes[1] = static_cast<std::uint8_t>(low);
}

inline bitmap_header read_header(const std::uint8_t* bytes) {
  bitmap_header header;
  for (std::size_t i = 0; i < header_words; ++i) header.words[i] = read_word(bytes + 2 * i);
  return header;
}

// The header line of the text picture: the words in decimal, single spaces, a newline.
// Writes at most max_header_line characters and returns how many.
std::size_t write_header_line(const bitmap_header& header, char* out);

// Writes header lines as write_header_line does, keeping the last: a font's glyphs mostly
// share one header, whose line is then made once. Writes max_header_line characters
// whatever the line's length (the rest for the next to write over), and returns the length.
class header_line_writer {
 public:
  std::size_t write(const bitmap_header& header, char* out) {
    if (length_ == 0 ||
        std::memcmp(header.words.data(), last_.words.data(), 2 * header_words) != 0) {
      length_ = write_header_line(header, line_);
      last_ = header;
    }
    std::memcpy(out, line_, max_header_line);
    return length_;
  }

 private:
  bitmap_header last_;
  char line_[max_header_line] = {};
  std::size_t length_ = 0;
};

}  // namespace bitmaptext
