// SPDX-License-Identifier: MIT
// The three-way merge of three fonts of one kind, glyph by glyph: the font's own data
// outside its glyphs taken from the side that changed it, and the glyphs merged as pictures
// whose headers name their own lines (a PSF glyph's unicode line, a BDF glyph's lines
// around its bitmap), so that the merge aligns and compares those lines with the pixels.
#pragma once

#include <string>
#include <vector>

#include "fonts/font_files.hpp"
#include "fonts/font_merge_text.hpp"
#include "merge/picture_merge.hpp"

namespace bitmaptext {

struct font_merge_result {
  enum class outcome {
    merged,     // bytes holds the merged font
    conflicts,  // bytes holds the font's text with conflict markers, told by conflicts
    refused,    // no sound merge could be made; words says why
  };
  outcome what = outcome::merged;
  std::string bytes;
  std::vector<font_conflict> conflicts;  // in the order of their lines
  std::string words;
};

// Merges three whole fonts of `kind`. A clean result is packed from the merged text, with the
// glyph count it holds, and shown again to check that it gives that text back.
font_merge_result merge_fonts(font_kind kind, const merge_input& base, const merge_input& ours,
                              const merge_input& theirs, const merge_labels& labels,
                              conflict_style style = conflict_style::merge);

}  // namespace bitmaptext
