// SPDX-License-Identifier: MIT
// The words of the diagnostics about fonts and their texts.
#pragma once

#include <string>

#include "fonts/font_files.hpp"

namespace bitmaptext {

struct font_diagnostic {
  std::string line;
  // The line starts with its place, FILE:LINE:COLUMN, and takes no program name before it.
  bool placed = false;
};

// What a refusal of a font, or of its text, says. `name` is the file's name, `place_name` the
// name a place in it is told by (<stdin> for standard input). Only for a font_failure whose
// kind is a font's.
font_diagnostic font_words(const font_failure& refused, const std::string& name,
                           const std::string& place_name);

}  // namespace bitmaptext
