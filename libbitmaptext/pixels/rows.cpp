// SPDX-License-Identifier: MIT
// Whole rows at a time. A kernel call costs more than the pixels of a narrow row, so rows up
// to 15 bytes wide are shown here a word at a time, the loop unrolled for the narrowest, and
// runs of narrow lines are packed by the active kernels' own path for them; wider rows go to
// the kernels one row each.
#include <algorithm>
#include <cstring>

#include "pixels/built_in.hpp"
#include "pixels/narrow_words.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

using portable::expand_one;

// Rows of `fixed` bytes, or of row_bytes where fixed is 0.
template <std::size_t fixed>
void expand_narrow(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows, char* out) {
  const std::size_t n = fixed ? fixed : row_bytes;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i = 0; i < n; ++i) expand_one(in[i], out + 8 * i);
    out[8 * n] = '\n';
    in += n;
    out += 8 * n + 1;
  }
}

}  // namespace

void expand_rows(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows, char* out) {
  if (row_bytes == 0) {
    std::memset(out, '\n', rows);
  } else if (row_bytes < narrow::word_row_bytes) {
    narrow::with_row_width(row_bytes, [&](auto fixed) {
      expand_narrow<decltype(fixed)::value>(in, row_bytes, rows, out);
    });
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
