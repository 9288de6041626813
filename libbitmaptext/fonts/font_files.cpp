// SPDX-License-Identifier: MIT
#include "fonts/font_files.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "conversion/buffer_sizes.hpp"
#include "conversion/clean_filter.hpp"
#include "conversion/encode_steps.hpp"
#include "fonts/bdf.hpp"
#include "fonts/psf.hpp"
#include "format/bitmap_header.hpp"
#include "io/byte_reader.hpp"

namespace bitmaptext {
namespace {

// Whether bytes are wholly pictures, one after another, as show_pictures would show them.
bool wholly_pictures(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    if (size - at < header_bytes) return false;
    const bitmap_header header = read_header(bytes + at);
    const std::uint64_t body = std::uint64_t{header.row_count()} * header.row_bytes();
    if (body > size - at - header_bytes) return false;
    at += header_bytes + static_cast<std::size_t>(body);
  }
  return true;
}

// A font's text, from the whole font in memory.
font_failure show_font(font_kind kind, const std::uint8_t* file, std::size_t size,
                       output_stream& out, const show_options& options) {
  font_failure shown;
  shown.kind = kind;
  // A font is checked before any of its text is written, so its problem comes first.
  shown.font = kind == font_kind::bdf ? show_bdf(file, size, out) : show_psf(file, size, out);
  if (!shown.font) return shown;
  // With --rest=hex, a font the text cannot hold is shown as any other file is, its bytes
  // past the pictures in hex: git's textconv gets a text of any file.
  if (wholly_pictures(file, size) || options.rest_as_hex) {
    shown.font = {};
    shown.kind = font_kind::none;
    shown.file = show_pictures(file, size, out, options);
    return shown;
  }
  shown.file = {failure{failure::kind::font_refused}};
  return shown;
}

// The first line of a text of pictures (a header line) or of a font's text.
bool first_line_of_text(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view start(reinterpret_cast<const char*>(bytes),
                               std::min<std::size_t>(size, 5));
  return begins_with_header_line(bytes, size) || font_of_text(start) != font_kind::none;
}

// A conflict marker's line is read this far for the line after it: its label is a path.
constexpr std::size_t marker_line_limit = 4096 + 16;

// Whether bytes begin as a text that show writes, or as one that a merge left with its first
// line in conflict: a conflict marker's line, then that first line.
bool begins_as_text(const std::uint8_t* bytes, std::size_t size) {
  if (first_line_of_text(bytes, size)) return true;
  const auto* newline =
      static_cast<const std::uint8_t*>(std::memchr(bytes, '\n', std::min(size, marker_line_limit)));
  if (newline == nullptr) return false;
  const auto length = static_cast<std::size_t>(newline - bytes);
  return is_conflict_marker(reinterpret_cast<const char*>(bytes), length) &&
         first_line_of_text(newline + 1, size - length - 1);
}

// The packer for a text: a font's own, or the pictures' one.
font_failure pack_text(line_reader& in, output_stream& out, const row_rules& rules) {
  font_failure packed;
  packed.kind = font_of_text(in.peek(5));
  switch (packed.kind) {
    case font_kind::none:
      packed.file = pack_pictures_from(in, out, rules);
      break;
    case font_kind::psf1:
    case font_kind::psf2:
      packed.file = pack_psf(in, out, rules, packed.font);
      break;
    case font_kind::bdf:
      packed.file = pack_bdf(in, out, rules, packed.font);
      break;
  }
  return packed;
}

// What refused a font's text, with the line that pack_file tells a conflict marker at (or,
// leniently, before) in its place: the problem's, or for a count that the whole text is
// held to, the text's end.
file_failure refused_at_line(const font_failure& refused) {
  file_failure at = refused.file;
  if (at.failed.what != failure::kind::font_refused || refused.font.line == 0) return at;
  using kind = font_problem::kind;
  const kind what = refused.font.what;
  const bool counted = what == kind::text_glyph_count || what == kind::text_psf1_glyph_count;
  at.line = counted ? ~std::uint64_t{0} : refused.font.line;
  return at;
}

}  // namespace

font_kind font_of_file(const std::uint8_t* bytes, std::size_t size) {
  if (is_psf1(bytes, size)) return font_kind::psf1;
  if (is_psf2(bytes, size)) return font_kind::psf2;
  if (is_bdf(bytes, size)) return font_kind::bdf;
  return font_kind::none;
}

font_kind font_of_text(std::string_view start) {
  if (start.substr(0, 5) == "PSF1 ") return font_kind::psf1;
  if (start.substr(0, 5) == "PSF2 ") return font_kind::psf2;
  if (start.substr(0, 4) == "BDF ") return font_kind::bdf;
  return font_kind::none;
}

// The glyphs' width is the pixel width of their C source, unless a glyph sets bits past it.
font_problem font_pictures(font_kind kind, const std::uint8_t* file, std::size_t size,
                           std::string& pictures, std::uint64_t& width) {
  bool first = true, bits_past = false;
  const glyph_sink take = [&](const glyph_shape& shape, const std::uint8_t* bytes) {
    std::uint8_t header[header_bytes];
    const bitmap_header words = shape.header();
    for (std::size_t i = 0; i < header_words; ++i) write_word(words.words[i], header + 2 * i);
    pictures.append(reinterpret_cast<const char*>(header), header_bytes);
    pictures.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(shape.bytes()));
    if (first || width != shape.width) width = first ? shape.width : 0;
    first = false;
    // C source of a width drops the bits past it, so a glyph that sets some keeps its bytes'.
    const unsigned past = 8 * unsigned{shape.row_bytes} - shape.width;
    for (std::size_t row = 0; past != 0 && row < shape.height; ++row) {
      if ((bytes[(row + 1) * shape.row_bytes - 1] & ((1u << past) - 1)) != 0) bits_past = true;
    }
  };
  width = 0;
  const font_problem problem =
      kind == font_kind::bdf ? bdf_glyphs(file, size, take) : psf_glyphs(file, size, take);
  if (bits_past) width = 0;
  return problem;
}

font_failure show_any(const std::uint8_t* file, std::size_t size, output_stream& out,
                      const show_options& options) {
  const font_kind kind = font_of_file(file, size);
  if (kind == font_kind::none) return font_failure{show_pictures(file, size, out, options)};
  return show_font(kind, file, size, out, options);
}

font_failure pack_any(const char* text, std::size_t size, output_stream& out,
                      const row_rules& rules) {
  line_reader in(text, size);
  return pack_text(in, out, rules);
}

font_failure show_any_file(int in_fd, int out_fd, const show_options& options) {
  byte_reader in(in_fd, options.io.read ? options.io.read : decode_read_size, show_window,
                 options.io.read_call);
  output_stream out(out_fd, show_output_size(options.io.write), options.io.write_call);
  font_failure shown;
  // Before any read: what is left of the file from where it is read.
  const std::uint64_t size = input_size(in_fd);
  const std::uint64_t start = file_offset(in_fd);
  // "STARTFONT" is the longest mark; a shorter file is no font.
  in.fill(9);
  // For git's diff: a file that is already a text of pictures or of a font (one that a
  // conflict left in the work tree) is shown as it is, and anything else that is no picture
  // in hex.
  if (options.rest_as_hex) in.fill(marker_line_limit + max_header_line + 1);
  if (options.rest_as_hex && begins_as_text(in.data(), in.available())) {
    while (in.more()) {
      out.write(in.data(), in.available());
      in.consume(in.available());
    }
    if (in.error() != 0) shown.file = {failure::read(in.error())};
    if (!out.flush()) return font_failure{failure::write(out.error())};
    return shown;
  }
  const font_kind kind = font_of_file(in.data(), in.available());
  const bool psf = kind == font_kind::psf1 || kind == font_kind::psf2;
  // The text is at most nine characters a byte and a header line a glyph.
  const auto tell_size = [&](std::uint64_t bytes) {
    if (options.io.sized) options.io.sized({bytes, 9 * bytes});
  };
  bool sized = false, done = false;
  if (kind == font_kind::none || in.error() != 0) {
    shown.file = show_pictures_from(in, out, options, size);
    done = true;
  } else if (psf && size != unknown_size) {
    // A PSF in a file is shown through two bounded readers, and the rest of the file is read,
    // as a show of the whole file reads it all.
    tell_size(size);
    sized = true;
    shown.kind = kind;
    shown.file = show_psf_file(in, in_fd, start, size, out, shown.font);
    done = shown.file.failed.what != failure::kind::font_refused;
    while (done && !shown.file && in.more()) in.consume(in.available());
    if (done && !shown.file && in.error() != 0) shown.file = {failure::read(in.error())};
  }
  if (!done) {
    // A font from a pipe, a BDF, or a PSF that the text cannot hold: read whole, so that it is
    // checked before any of its text is written, or shown as pictures.
    std::vector<std::uint8_t> file;
    if (size != unknown_size) file.reserve(static_cast<std::size_t>(size));
    while (in.more()) {
      file.insert(file.end(), in.data(), in.data() + in.available());
      in.consume(in.available());
    }
    if (in.error() != 0) {
      shown.file = {failure::read(in.error())};
    } else {
      if (!sized) tell_size(file.size());
      shown = show_font(kind, file.data(), file.size(), out, options);
    }
  }
  // A failed write outranks whatever else stopped the conversion: output was lost either way.
  if (!out.flush()) return font_failure{failure::write(out.error())};
  return shown;
}

font_failure pack_any_file(int in_fd, int out_fd, const pack_options& options) {
  font_failure packed;
  packed.file = pack_file(in_fd, out_fd, options,
                          [&](line_reader& in, output_stream& out, const row_rules& rules) {
                            font_failure pass = pack_text(in, out, rules);
                            packed.font = pass.font;
                            packed.kind = pass.kind;
                            return refused_at_line(pass);
                          });
  // A conflict marker told in place of the font's problem.
  if (packed.file.failed.what != failure::kind::font_refused) packed.font = {};
  return packed;
}

file_failure pack_any_text(line_reader& in, output_stream& out, const row_rules& rules) {
  return pack_text(in, out, rules).file;
}

}  // namespace bitmaptext
