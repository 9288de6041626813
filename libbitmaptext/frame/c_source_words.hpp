// SPDX-License-Identifier: MIT
// The words of carray's and uncarray's diagnostics: a source refused at its line, and
// options that cannot be used.
#pragma once

#include <string>
#include <string_view>

#include "c_source/reader.hpp"
#include "c_source/writer.hpp"
#include "frame/outcome.hpp"

namespace bitmaptext {

// What uncarray's reading of a source ended with.
outcome source_outcome(const c_source_outcome& read);

// An option that cannot be used: said alone, with the status of a usage error.
outcome option_refused(std::string words);

// carray's refusal of a picture that its --width does not fit, or success.
outcome written_outcome(const c_source_written& written, std::uint64_t width);

// The widest --width: 8 pixels a byte of the widest row.
inline constexpr std::uint64_t most_width = std::uint64_t{8} * 65535;

// The words of options that cannot be used: --attribute=, --include= and --width=.
std::string attribute_words(std::string_view words);
std::string include_words(std::string_view header);
std::string width_words(std::string_view width);

// "no layout is named ..." with the names there are.
std::string unknown_layout_words(std::string_view name);

}  // namespace bitmaptext
