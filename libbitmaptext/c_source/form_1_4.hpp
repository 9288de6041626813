// SPDX-License-Identifier: MIT
// The C source that carray wrote up to release 1.4.0, hand-edited or not, which uncarray
// still reads: a struct of rows, bytes a row, offset and header, the four declarations, the
// layout and the count as constants, a table of one entry a picture, and the bytes. It is
// read token by token, with the checks of the form carray writes now (reader.hpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "c_source/lexer.hpp"
#include "c_source/reader.hpp"
#include "format/bitmap_header.hpp"
#include "pixels/layouts.hpp"

namespace bitmaptext::c_source {

// Pictures alike one after another, as the glyphs of a font mostly are: their header, and
// how many have it.
struct picture_run {
  bitmap_header header;
  std::uint64_t count = 0;
};

// One more picture of `header`: counted in the last run where that run has its header, else
// in a new run.
inline void count_picture(std::vector<picture_run>& runs, const bitmap_header& header) {
  if (runs.empty() ||
      std::memcmp(runs.back().header.words.data(), header.words.data(), header_bytes) != 0) {
    runs.push_back({header});
  }
  ++runs.back().count;
}

// What a source of that form holds: each picture full width, its bytes in the layout.
struct form_1_4 {
  byte_layout layout = byte_layout::rows;
  std::vector<picture_run> runs;
  std::vector<std::uint8_t> bytes;
};

// Reads the source on from `first`, its first token, which the caller has found to be
// "struct". False, with `refused` set unless the read failed, where it is refused.
bool read_form_1_4(lexer& in, const token& first, std::optional<byte_layout> asked, form_1_4& read,
                   c_source_refusal& refused);

}  // namespace bitmaptext::c_source
