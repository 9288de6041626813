// SPDX-License-Identifier: MIT
#include "format/header_rules.hpp"

namespace bitmaptext {

// Judges a header's numbers under two rules and returns the first problem met, or a header_problem
// that tests false. The encoder's rule looks at the scan's outcome before the values, since a scan
// that failed has left some of them unread; the rule for whole files takes numbers already
// scanned.
header_problem encoder_problem(header_scanner::outcome outcome, const header_scanner& scan) {
  using kind = header_problem::kind;
  if (outcome == header_scanner::outcome::out_of_range) {
    // found() counts the numbers stored before the bad one: after two good numbers the place is 3.
    return {kind::number_out_of_range, scan.found() + 1, 0};
  }
  if (outcome == header_scanner::outcome::too_few_numbers) {
    return {kind::too_few_numbers, scan.found(), 0};
  }
  const header_numbers& numbers = scan.numbers();
  if (numbers.row_count() < 0) return {kind::negative_row_count, 2, numbers.row_count()};
  if (numbers.row_bytes() < 0 || static_cast<std::size_t>(numbers.row_bytes()) > max_row_bytes) {
    return {kind::row_bytes_out_of_range, 3, numbers.row_bytes()};
  }
  return {};
}

header_problem unstorable_number(const header_numbers& numbers) {
  for (std::size_t i = 0; i < header_words; ++i) {
    const std::int32_t value = numbers.values[i];
    if (value < 0 || value > 65535) return {header_problem::kind::number_unstorable, i + 1, value};
  }
  return {};
}

}  // namespace bitmaptext
