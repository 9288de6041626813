// SPDX-License-Identifier: MIT
// BDF fonts as text: the file's own lines as they are, each glyph's BITMAP rows of hex
// digits replaced by its text picture, after a first line that says the letter case of the
// digits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/encode_steps.hpp"
#include "conversion/picture_files.hpp"
#include "fonts/font_problem.hpp"
#include "fonts/glyph_pictures.hpp"
#include "io/io.hpp"
#include "io/line_reader.hpp"

namespace bitmaptext {

// A BDF font starts with "STARTFONT".
bool is_bdf(const std::uint8_t* bytes, std::size_t size);

// The text of a whole BDF font in memory. Nothing is written unless the whole file is a
// font the text holds exactly; else the problem says where it stops being one.
font_problem show_bdf(const std::uint8_t* file, std::size_t size, output_stream& out);

// Each glyph of a whole BDF font, in order, given to `take`; else the problem.
font_problem bdf_glyphs(const std::uint8_t* file, std::size_t size, const glyph_sink& take);

// A text that starts "BDF ", packed back into the font. A refusal for the font's own data
// is font_refused, with `problem` saying what.
file_failure pack_bdf(line_reader& in, output_stream& out, const row_rules& rules,
                      font_problem& problem);

}  // namespace bitmaptext
