// SPDX-License-Identifier: MIT
// The first line of a font's text, which names the container and its fields: words and
// decimal numbers, one space between each, exactly as the text is written.
#pragma once

#include <cstdint>
#include <string_view>

#include "fonts/font_problem.hpp"

namespace bitmaptext {

class field_reader {
 public:
  field_reader(std::string_view line, std::uint64_t line_number, font_problem& problem)
      : line_(line), line_number_(line_number), problem_(problem) {}

  // The line goes on with `word` (after a space, but for the first).
  void word(std::string_view word) {
    if (problem_) return;
    const std::size_t at = at_ == 0 ? 0 : at_ + 1;
    if ((at_ != 0 && (at_ >= line_.size() || line_[at_] != ' ')) ||
        line_.substr(at, word.size()) != word ||
        (at + word.size() < line_.size() && line_[at + word.size()] != ' ')) {
      problem_ = {font_problem::kind::text_field, line_number_, at_ + 1};
      problem_.name = word;
      return;
    }
    at_ = at + word.size();
  }

  // The line goes on with " name N", N a decimal number from 0 to `largest`; N, or 0 once a
  // problem is found.
  std::uint64_t field(std::string_view name, std::uint64_t largest) {
    word(name);
    if (problem_) return 0;
    std::uint64_t value = 0;
    std::size_t at = at_ + 1, digits = 0;
    while (at_ < line_.size() && line_[at_] == ' ' && at < line_.size() && line_[at] >= '0' &&
           line_[at] <= '9' && value <= largest) {
      value = value * 10 + static_cast<std::uint64_t>(line_[at++] - '0');
      ++digits;
    }
    const bool leading_zero = digits > 1 && line_[at_ + 1] == '0';
    if (digits == 0 || leading_zero || value > largest || (at < line_.size() && line_[at] != ' ')) {
      problem_ = {font_problem::kind::text_number, line_number_, at_ + 1};
      problem_.name = name, problem_.of = largest;
      return 0;
    }
    at_ = at;
    return value;
  }

  // The line ends here; `longer`, it went on past what was read of it.
  void end(bool longer) {
    if (problem_) return;
    if (at_ < line_.size() || longer) {
      problem_ = {font_problem::kind::text_line_goes_on, line_number_, at_ + 1};
    }
  }

  // The column (from 1) where the next field would start.
  std::uint64_t column() const { return at_ + 1; }

 private:
  std::string_view line_;
  std::uint64_t line_number_;
  font_problem& problem_;
  std::size_t at_ = 0;  // past the last word or number read
};

}  // namespace bitmaptext
