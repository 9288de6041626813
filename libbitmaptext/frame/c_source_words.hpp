// SPDX-License-Identifier: MIT
// The words of carray's and uncarray's diagnostics: a source refused at its line, and
// options that cannot be used.
#pragma once

#include <string>
#include <string_view>

#include "conversion/c_source_read.hpp"
#include "frame/outcome.hpp"

namespace bitmaptext {

// What uncarray's reading of a source ended with.
outcome source_outcome(const c_source_outcome& read);

// An option that cannot be used: said alone, with the status of a usage error.
outcome option_refused(std::string words);

// "no layout is named ..." with the names there are.
std::string unknown_layout_words(std::string_view name);

}  // namespace bitmaptext
