// SPDX-License-Identifier: MIT
// Files of pictures: packed streams back to back, as a font keeps its glyphs, and their text
// pictures one after another. Both directions work on the whole file in memory, so that a
// file that is not wholly pictures is known before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/conversion.hpp"
#include "io/io.hpp"

namespace bitmaptext {

// Where a file stops being pictures: the first byte of the first picture that is cut short.
struct picture_end {
  std::uint64_t offset = 0;
  std::uint64_t picture = 0;    // that picture's number, from 1
  std::uint64_t announced = 0;  // the bytes its header announces, header included; 0 when
                                // the header itself is cut short
  std::uint64_t remaining = 0;  // the bytes left from offset to the end of the file
};

struct shown_pictures {
  bool whole;  // the file is pictures to its last byte
  picture_end end;
};

// The output buffer each direction writes through, for a size asked (0: the conversions'
// own): a header line or a line of hex must fit, and, to pack, a row of the widest picture.
std::size_t show_output_size(std::size_t asked);
std::size_t pack_output_size(std::size_t asked);

// Shows every complete picture at the start of `file`, each exactly as the decoder shows it
// alone, and says where they end. An empty file is no pictures, and whole.
shown_pictures show_pictures(const std::uint8_t* file, std::size_t size, output_stream& out);

// Bytes in hexadecimal, 16 to a line, each line led by the offset of its first byte.
void show_hex(const std::uint8_t* bytes, std::size_t count, std::uint64_t offset,
              output_stream& out);

struct packed_pictures {
  // What refused the text, or a failed write; none when every picture was packed.
  failure failed;
  std::uint64_t line = 0;           // the line refused, from 1
  std::uint64_t previous_line = 0;  // the header line of the picture before it, 0 for none
  std::uint64_t previous_rows = 0;  // that picture's row count
};

// Packs a text of pictures one after another, each exactly as the encoder packs it alone.
// The text is refused, before anything is written, unless every picture has its header line
// and exactly as many row lines as that announces, and the text ends with the last of them:
// a line added or lost would otherwise shift the rows of every picture after it.
packed_pictures pack_pictures(const char* text, std::size_t size, output_stream& out);

}  // namespace bitmaptext
