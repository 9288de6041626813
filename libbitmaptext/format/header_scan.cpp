// SPDX-License-Identifier: MIT
#include "format/header_scan.hpp"

namespace bitmaptext {
namespace {

// White space as the C library's scanning knows it (a newline never reaches here).
bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::int64_t int32_limit = std::int64_t{1} << 31;

}  // namespace

void header_scanner::feed(const char* chars, std::size_t count) {
  std::size_t i = 0;
  for (; i < count && state_ != state::stopped; ++i) {
    const char c = chars[i];
    if (state_ == state::in_digits) {
      if (is_digit(c)) {
        // Saturate just past the largest magnitude there is, so that long runs of digits
        // cannot overflow and still read as out of range.
        magnitude_ = magnitude_ * 10 + (c - '0');
        if (magnitude_ > int32_limit) magnitude_ = int32_limit + 1;
        continue;
      }
      end_number();
      if (state_ == state::stopped) break;
    }
    if (state_ == state::before_number) {
      if (is_space(c)) continue;
      negative_ = c == '-';
      magnitude_ = 0;
      if (c == '-' || c == '+') {
        state_ = state::after_sign;
      } else if (is_digit(c)) {
        magnitude_ = c - '0';
        state_ = state::in_digits;
      } else {
        state_ = state::stopped;
      }
    } else if (state_ == state::after_sign) {
      if (is_digit(c)) {
        magnitude_ = c - '0';
        state_ = state::in_digits;
      } else {
        state_ = state::stopped;
      }
    }
    if (state_ == state::stopped) break;
  }
  // The character that stopped scanning is not part of what was scanned.
  scanned_ += i;
}

void header_scanner::end_number() {
  if (magnitude_ > (negative_ ? int32_limit : int32_limit - 1)) {
    out_of_range_ = true;
    state_ = state::stopped;
    return;
  }
  numbers_.values[found_++] = static_cast<std::int32_t>(negative_ ? -magnitude_ : magnitude_);
  state_ = found_ == header_words ? state::stopped : state::before_number;
}

header_scanner::outcome header_scanner::finish() {
  if (state_ == state::in_digits) end_number();
  state_ = state::stopped;
  if (out_of_range_) return outcome::out_of_range;
  return found_ == header_words ? outcome::complete : outcome::too_few_numbers;
}

}  // namespace bitmaptext
