// SPDX-License-Identifier: MIT
// The text that a merge of fonts leaves when it conflicts: the font's text, as show writes
// it, with git's conflict markers around the lines in conflict, so that it is resolved as
// any text is and packs back into the font once no marker is left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge/merge_output.hpp"
#include "merge/merge_plan.hpp"

namespace bitmaptext {

// A glyph in a font's text: its own lines before and after its picture, and the picture.
struct glyph_text {
  std::string_view before, picture, after;
};

// The line of a text that starts at `at`, with its newline.
std::string_view line_at(std::string_view text, std::size_t at);

// The line that names a glyph to a designer: its unicode or STARTCHAR line, or none.
std::string_view naming_line(const glyph_text& glyph);

// A conflict in the text left for resolving.
struct font_conflict {
  std::uint64_t first_glyph = 0, last_glyph = 0;  // from 1; 0 for the font's own data
  std::uint64_t line = 0;                         // of its first marker, from 1
  std::string named;                              // the first glyph's naming line
};

// The glyphs of a plan that conflicted, as text. Each picture's header words 3 and 4 hold
// the number of its own lines in `own_lines`. `glyphs` is the number of glyphs the text
// holds, ours taken in each conflict.
struct glyphs_text {
  std::string text;
  std::vector<font_conflict> conflicts;
  std::uint64_t glyphs = 0;
};
glyphs_text write_glyphs_text(const merge_plan& plan, const merge_files& files,
                              const std::vector<const glyph_text*>& own_lines,
                              const merge_labels& labels, conflict_style style);

// A part of the font's own lines, as a whole, into `text`: the side that changed it, or
// where both changed it differently, both between conflict markers, with the lines they
// share at either end outside them (but in the diff3 style). Gives the line of the first
// marker in `text`, or 0 where there is no conflict.
std::uint64_t write_own_lines(std::string_view base, std::string_view ours, std::string_view theirs,
                              const merge_labels& labels, conflict_style style, std::string& text);

// The number of a glyph's own lines, as header words 3 and 4 of its picture hold it; and
// that number put there, in the file's bytes and in the picture's place.
std::uint32_t own_lines_id(const bitmap_header& header);
void number_own_lines(std::uint32_t id, picture_place& place, std::uint8_t* bytes);

}  // namespace bitmaptext
