// SPDX-License-Identifier: MIT
// Where the pictures of a file of pictures lie and where they end, the one rule of the file
// that show, carray and merge go by: a picture is its 16 header bytes and the rows they
// announce, and the file stops being pictures at the first picture that is cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/bitmap_header.hpp"

namespace bitmaptext {

// The bytes a picture takes: its header and the rows it announces.
inline std::uint64_t picture_size(const bitmap_header& header) {
  return header_bytes + std::uint64_t{header.row_count()} * header.row_bytes();
}

// Where a file stops being pictures: the first byte of the first picture that is cut short.
struct picture_end {
  std::uint64_t offset = 0;
  std::uint64_t picture = 0;    // that picture's number, from 1; 0 when the file is whole
  std::uint64_t announced = 0;  // the bytes its header announces, header included; 0 when
                                // the header itself is cut short
  std::uint64_t remaining = 0;  // the bytes left from offset to the end of the file

  bool whole() const { return picture == 0; }
};

// The line that says where the pictures end, as the diagnostic and show --rest=hex say it.
std::string where_pictures_end(const picture_end& end);

struct picture_place {
  std::size_t offset = 0;  // of its header in the file
  bitmap_header header;

  std::size_t body() const { return offset + header_bytes; }
  std::size_t end() const { return body() + std::size_t{header.row_count()} * header.row_bytes(); }
  std::size_t row(std::size_t index) const { return body() + index * header.row_bytes(); }
};

// Calls each(place) for each complete picture at the start of a file held whole, in order;
// where they end (whole() when at the end of the file).
template <class Each>
picture_end each_picture(const std::uint8_t* file, std::size_t size, Each&& each) {
  std::size_t at = 0;
  for (std::uint64_t picture = 1; at < size; ++picture) {
    const std::size_t remaining = size - at;
    if (remaining < header_bytes) return {at, picture, 0, remaining};
    const picture_place place{at, read_header(file + at)};
    const std::uint64_t announced = picture_size(place.header);
    if (announced > remaining) return {at, picture, announced, remaining};
    each(place);
    at = place.end();
  }
  return {size, 0, 0, 0};
}

// The complete pictures at the start of the file, each where it lies: the merge compares
// pictures, and their rows, as the packed bytes that their text lines stand for.
struct picture_index {
  std::vector<picture_place> pictures;
  picture_end end;  // where it stops being pictures, or whole()
};

picture_index index_pictures(const std::uint8_t* file, std::size_t size);

}  // namespace bitmaptext
