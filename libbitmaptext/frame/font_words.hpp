// SPDX-License-Identifier: MIT
// The words of what stops show or pack of a font (PSF1, PSF2, BDF) or of its text: where the
// font stops being whole, and why a text is refused, at its line and column. Any other
// failure is a file of pictures' (picture_words).
#pragma once

#include "fonts/font_files.hpp"
#include "frame/outcome.hpp"

namespace bitmaptext {

outcome font_file_outcome(const font_failure& failed);

}  // namespace bitmaptext
