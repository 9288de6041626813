// SPDX-License-Identifier: MIT
#include "conversion/picture_index.hpp"

namespace bitmaptext {

// Words the place where a file's pictures stop, and gathers the complete pictures before it into a
// list.
std::string where_pictures_end(const picture_end& end) {
  const auto number = [](std::uint64_t n) { return std::to_string(n); };
  std::string why =
      "not a picture from byte " + number(end.offset) + ": picture " + number(end.picture);
  // A complete header announces at least its own 16 bytes, so 0 can stand for one that is cut
  // short.
  if (end.announced == 0) {
    return why + " is cut short inside its header (" + number(end.remaining) + " of 16 bytes)";
  }
  return why + " announces " + number(end.announced) + " bytes, " + number(end.remaining) +
         " remain";
}

picture_index index_pictures(const std::uint8_t* file, std::size_t size) {
  picture_index index;
  index.end = each_picture(file, size,
                           [&](const picture_place& place) { index.pictures.push_back(place); });
  return index;
}

}  // namespace bitmaptext
