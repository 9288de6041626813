// SPDX-License-Identifier: MIT
// Fonts to merge whose true merge is known because they are built from it: a base of glyphs
// sharing one header, with runs of blank glyphs and rows copied from their neighbours, and
// two sides that each change some glyphs in place (fewer rows than they keep), insert new
// glyphs, delete glyphs that are unlike any other, and delete blank glyphs from their runs.
// The truth is worked out slot by slot: a glyph or a gap that both sides changed
// differently, a row of one glyph that both changed differently, a glyph deleted on one side
// and changed on the other, or a change inside a run of blank glyphs from which the other
// side deleted one (which one is not known), is a conflict.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace reference {

struct merge_case {
  std::string base, ours, theirs;  // packed
  bool conflict = false;           // the true merge is a conflict
  std::string merged;              // otherwise its packed bytes
};

// `draw(n)` gives a number below n; any source of numbers makes a case.
using draw_number = std::function<std::uint32_t(std::uint32_t)>;
// With `blanks_drawn_whole`, a blank glyph changed in place may be drawn in every row, not
// only in up to half of them, so that nothing but its place tells it from a new glyph.
merge_case random_merge_case(const draw_number& draw, bool blanks_drawn_whole = false);

}  // namespace reference
