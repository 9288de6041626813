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

// The eight numbers of a header line as scanned, each a signed 32-bit value, named as
// bitmap_header names the words they become.
struct header_numbers {
  std::array<std::int32_t, header_words> values{};

  std::int32_t clear_width() const { return values[0]; }
  std::int32_t row_count() const { return values[1]; }
  std::int32_t row_bytes() const { return values[2]; }
};

class header_scanner {
 public:
  enum class outcome { complete, too_few_numbers, out_of_range };

  // The next characters of the header line, without its newline.
  void feed(const char* chars, std::size_t count);
  // The line has ended; says whether all eight numbers were found.
  outcome finish();
  // How many characters were scanned before scanning stopped: where the eighth number
  // ends, or where a number was due and none was found.
  std::uint64_t scanned() const { return scanned_; }

  // The numbers found so far, in header order.
  const header_numbers& numbers() const { return numbers_; }
  std::size_t found() const { return found_; }
  // Scanning stopped short of eight numbers: nothing more on the line can mend it.
  bool failed() const { return state_ == state::stopped && found_ < header_words; }

 private:
  enum class state { before_number, after_sign, in_digits, stopped };

  void end_number();

  header_numbers numbers_{};
  std::size_t found_ = 0;
  state state_ = state::before_number;
  bool negative_ = false;
  bool out_of_range_ = false;
  std::uint64_t scanned_ = 0;
  std::int64_t magnitude_ = 0;
};

}  // namespace bitmaptext
