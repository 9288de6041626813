// SPDX-License-Identifier: MIT
// Where each picture of a file of pictures lies, without showing any: the merge compares
// pictures, and their rows, as the packed bytes that their text lines stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/picture_files.hpp"
#include "format/bitmap_header.hpp"

namespace bitmaptext {

struct picture_place {
  std::size_t offset = 0;  // of its header in the file
  bitmap_header header;

  std::size_t body() const { return offset + header_bytes; }
  std::size_t end() const { return body() + std::size_t{header.row_count()} * header.row_bytes(); }
  std::size_t row(std::size_t index) const { return body() + index * header.row_bytes(); }
};

struct picture_index {
  std::vector<picture_place> pictures;
  bool whole = true;  // the file is pictures to its last byte
  picture_end end;    // where it stops being pictures, when it is not whole
};

// The complete pictures at the start of the file, by the rule that show_pictures shows them.
picture_index index_pictures(const std::uint8_t* file, std::size_t size);

}  // namespace bitmaptext
