// SPDX-License-Identifier: MIT
#include "merge/picture_index.hpp"

namespace bitmaptext {

// Walks the file from header to header, using each header's row count and row size to find the
// next, and stops at the first picture that is cut short.
picture_index index_pictures(const std::uint8_t* file, std::size_t size) {
  picture_index index;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t remaining = size - at;
    const std::uint64_t picture = index.pictures.size() + 1;
    if (remaining < header_bytes) {
      index.whole = false;
      index.end = {at, picture, 0, remaining};
      break;
    }
    const picture_place place{at, read_header(file + at)};
    const std::uint64_t announced =
        header_bytes + std::uint64_t{place.header.row_count()} * place.header.row_bytes();
    // Checked before the picture is listed, so listed pictures lie wholly inside the file and `at`
    // never passes `size`.
    if (announced > remaining) {
      index.whole = false;
      index.end = {at, picture, announced, remaining};
      break;
    }
    index.pictures.push_back(place);
    at = place.end();
  }
  if (index.whole) index.end = {size, 0, 0, 0};
  return index;
}

}  // namespace bitmaptext
