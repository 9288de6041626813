// SPDX-License-Identifier: MIT
// What a scanned header line must hold for its picture to be packed: the encoder's rules,
// and the stricter one of whole files, whose numbers must each fit the word they become.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/header_scan.hpp"

namespace bitmaptext {

// The widest row a header line may announce, in bytes: the most a row_bytes word holds.
inline constexpr std::size_t max_row_bytes = 65535;

struct header_problem {
  enum class kind {
    none,
    too_few_numbers,         // place: the numbers found
    number_out_of_range,     // place: the number's, from 1
    negative_row_count,      // value: the row count
    row_bytes_out_of_range,  // value: the row bytes
    number_unstorable,       // place: the number's, from 1; value: the number
  };
  kind what = kind::none;
  std::size_t place = 0;
  std::int64_t value = 0;

  explicit operator bool() const { return what != kind::none; }
};

// The encoder's rules: eight numbers, each within 32 bits, a row count of 0 or more and row
// bytes that the body can be written with. Other values are stored modulo 65536.
header_problem encoder_problem(header_scanner::outcome outcome, const header_scanner& scan);

// A file of pictures is packed only from numbers that its words store as they are: 0 to
// 65535 each, so that showing the file again gives the text it was packed from.
header_problem unstorable_number(const header_numbers& numbers);

}  // namespace bitmaptext
