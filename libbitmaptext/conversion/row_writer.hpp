// SPDX-License-Identifier: MIT
// A body's rows shown as text, from pieces of any size: whole rows many at a time, the row
// that a piece cuts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/io.hpp"

namespace bitmaptext {

class row_writer {
 public:
  // row_bytes is at least 1.
  row_writer(output_stream& out, std::size_t row_bytes)
      : out_(out), row_bytes_(row_bytes), line_(8 * row_bytes + 1) {}

  // The next `count` bytes of the body.
  void write(const std::uint8_t* bytes, std::size_t count);

  // The input stopped: the row in progress, even one with no byte yet, still ends its line.
  void end_cut_row() { out_.put('\n'); }

 private:
  void write_part(const std::uint8_t*& bytes, std::size_t& count);

  output_stream& out_;
  std::size_t row_bytes_;
  std::size_t line_;        // characters of a row's line, with its newline
  std::size_t column_ = 0;  // bytes of the current row seen so far
};

}  // namespace bitmaptext
