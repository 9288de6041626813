// SPDX-License-Identifier: MIT
// Reads the eight header numbers back from the first line of a text picture. Each number may
// follow any run of white space, or none, and is an optional sign and one or more decimal
// digits with a signed 32-bit value; scanning stops where a number is due and none is found,
// and whatever follows the eighth number is ignored. The line may come in pieces of any size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/bitmap_header.hpp"

namespace bitmaptext {

class header_scanner {
 public:
  enum class outcome { complete, too_few_numbers, out_of_range };

  // The next characters of the header line, without its newline.
  void feed(const char* chars, std::size_t count);
  // The line has ended; says whether all eight numbers were found.
  outcome finish();

  // The numbers found so far, in header order.
  const std::array<std::int32_t, header_words>& values() const { return values_; }
  std::size_t found() const { return found_; }
  // Scanning stopped short of eight numbers: nothing more on the line can mend it.
  bool failed() const { return state_ == state::stopped && found_ < header_words; }

 private:
  enum class state { before_number, after_sign, in_digits, stopped };

  void end_number();

  std::array<std::int32_t, header_words> values_{};
  std::size_t found_ = 0;
  state state_ = state::before_number;
  bool negative_ = false;
  bool out_of_range_ = false;
  std::int64_t magnitude_ = 0;
};

}  // namespace bitmaptext
