// SPDX-License-Identifier: MIT
// Whole rows at a time. A kernel call costs more than the pixels of a narrow row, so runs of
// narrow rows are shown and packed by the active kernels' own paths for them (rows up to 15
// bytes wide shown, up to 31 packed); wider rows go to the kernels one row each.
#include <algorithm>
#include <cstring>

#include "pixels/built_in.hpp"
#include "pixels/narrow_words.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {

void expand_rows(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows, char* out) {
  if (row_bytes == 0) {
    std::memset(out, '\n', rows);
  } else if (row_bytes < narrow_expand_limit) {
    active_kernels().expand_narrow_rows(in, row_bytes, rows, out);
  } else {
    for (std::size_t row = 0; row < rows; ++row) {
      expand_bytes(in, row_bytes, out);
      out[8 * row_bytes] = '\n';
      in += row_bytes;
      out += 8 * row_bytes + 1;
    }
  }
}

std::size_t pack_rows(const char* in, std::size_t row_bytes, std::size_t rows, std::uint8_t* out) {
  if (row_bytes == 0) {
    return static_cast<std::size_t>(std::find_if(in, in + rows, [](char c) { return c != '\n'; }) -
                                    in);
  }
  if (row_bytes < narrow_row_limit) {
    return active_kernels().pack_narrow_rows(in, row_bytes, rows, out);
  }
  return narrow::pack_each<pack_bytes>(in, row_bytes, rows, out);
}

}  // namespace bitmaptext
