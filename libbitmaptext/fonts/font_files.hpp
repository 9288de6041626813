// SPDX-License-Identifier: MIT
// Whole files shown and packed as bitmaptext show and pack do: a font (PSF1, PSF2, BDF),
// told by its content, as the text of its glyphs and its own data; any other file as a file
// of pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/picture_files.hpp"
#include "fonts/font_problem.hpp"
#include "io/io.hpp"
#include "io/line_reader.hpp"

namespace bitmaptext {

enum class font_kind { none, psf1, psf2, bdf };

// What a file's first bytes say it is (nine are enough).
font_kind font_of_file(const std::uint8_t* bytes, std::size_t size);
// What a text's first characters say it is the text of (five are enough).
font_kind font_of_text(std::string_view start);

struct font_failure {
  file_failure file;
  // Where file.failed is font_refused: the font's problem. Its kind tells whether it is
  // about a font file or the text of one.
  font_problem font;
  font_kind kind = font_kind::none;

  font_failure() = default;
  explicit font_failure(const file_failure& failed) : file(failed) {}

  explicit operator bool() const { return static_cast<bool>(file); }
};

// A whole font's glyphs as a file of pictures, each glyph's header its width, height and
// row bytes, and the width they all have (0 where they differ); else the problem.
font_problem font_pictures(font_kind kind, const std::uint8_t* file, std::size_t size,
                           std::string& pictures, std::uint64_t& width);

// bitmaptext show: a font's text, or, for any other file, its pictures (show_file). A file
// that starts as a font but is not a whole one is shown as pictures where it is wholly
// pictures, and is else refused for what makes it no font. The font is read whole.
font_failure show_any_file(int in_fd, int out_fd, const show_options& options = {});
// bitmaptext pack: a font's text packed into the font, or any other text as pack_file packs it.
font_failure pack_any_file(int in_fd, int out_fd, const pack_options& options = {});

// The packer of pack_any_file, for a caller that needs to know only whether a text packs
// (git's clean filter): a font's text into the font, any other as a text of pictures.
file_failure pack_any_text(line_reader& in, output_stream& out, const row_rules& rules);

// The same two in memory, into `out`, which must hold a header line or a line of hex, and
// to pack, a row of the widest picture.
font_failure show_any(const std::uint8_t* file, std::size_t size, output_stream& out,
                      const show_options& options = {});
font_failure pack_any(const char* text, std::size_t size, output_stream& out,
                      const row_rules& rules = {});

}  // namespace bitmaptext
