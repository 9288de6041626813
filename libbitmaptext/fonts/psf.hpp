// SPDX-License-Identifier: MIT
// Linux console fonts, PSF1 and PSF2, as text: a line of the header's fields, then each
// glyph as a text picture, led by a line of the code points that the Unicode table gives it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/encode_steps.hpp"
#include "conversion/picture_files.hpp"
#include "fonts/font_problem.hpp"
#include "fonts/glyph_pictures.hpp"
#include "io/byte_reader.hpp"
#include "io/io.hpp"
#include "io/line_reader.hpp"

namespace bitmaptext {

// A PSF1 font starts with 36 04, a PSF2 font with 72 b5 4a 86.
bool is_psf1(const std::uint8_t* bytes, std::size_t size);
bool is_psf2(const std::uint8_t* bytes, std::size_t size);

// The text of a whole PSF font in memory. Nothing is written unless the whole file is a
// font the text holds exactly; else the problem says where it stops being one.
font_problem show_psf(const std::uint8_t* file, std::size_t size, output_stream& out);

// The same from a file that can be read at any offset, `size` bytes from the font's first
// byte, which is at offset `start` and next in `in`: the glyphs through `in`'s window, and
// the Unicode table that follows them through reads of its own at its offset, so that the
// memory stays that of the two readers whatever the font's size. A problem, with nothing
// written and nothing of `in` consumed, is font_refused; else a read failure, or
// input_changed where the file changed while it was shown.
file_failure show_psf_file(byte_reader& in, int fd, std::uint64_t start, std::uint64_t size,
                           output_stream& out, font_problem& problem);

// Each glyph of a whole PSF font, in order, given to `take`; else the problem.
font_problem psf_glyphs(const std::uint8_t* file, std::size_t size, const glyph_sink& take);

// A text that starts "PSF1 " or "PSF2 ", packed back into the font. A refusal for the font's
// own data is font_refused, with `problem` saying what.
file_failure pack_psf(line_reader& in, output_stream& out, const row_rules& rules,
                      font_problem& problem);

}  // namespace bitmaptext
