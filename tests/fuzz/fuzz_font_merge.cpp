// SPDX-License-Identifier: MIT
// Fonts merged glyph by glyph. The input's bytes draw a small PSF2 or BDF font as its text,
// and two sides that each edit it: a pixel, a glyph's code point or ENCODING, a glyph copied,
// added or deleted, the font's own data, a BDF glyph's height. Each is packed; a merge where two of
// the three are the same takes the other; swapping ours and theirs changes no clean merge and no
// count of conflicts; a clean merge is a whole font; a conflict's text holds its markers in order,
// each conflict's line one that opens a conflict, and with each conflict resolved as ours,
// whose glyphs its counts count, it packs into a whole font.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_files.hpp"
#include "fonts/font_merge.hpp"
#include "io/io.hpp"

namespace {

using bitmaptext::font_kind;
using bitmaptext::font_merge_result;
using outcome = font_merge_result::outcome;

[[noreturn]] void stop(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::abort();
}

// Numbers drawn from the input's bytes, then zeros.
class drawn {
 public:
  drawn(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned below(unsigned n) { return at_ < size_ ? data_[at_++] % n : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

struct glyph {
  unsigned code;
  std::vector<std::string> rows;
};

struct font {
  bool bdf = false;
  unsigned width = 1, height = 1, own = 0;
  std::vector<glyph> glyphs;
};

std::string row_of(drawn& draw, unsigned width) {
  // Few patterns, so that rows and glyphs repeat as they do in fonts.
  static constexpr const char* patterns[] = {"........", "#.......", ".####...", "#..#....",
                                             "########"};
  std::string row = patterns[draw.below(5)];
  for (unsigned x = width; x < 8; ++x) row[x] = '.';
  return row;
}

glyph glyph_of(drawn& draw, const font& f) {
  glyph g{32 + draw.below(8), {}};
  for (unsigned r = 0; r < f.height; ++r) g.rows.push_back(row_of(draw, f.width));
  return g;
}

void edit(drawn& draw, font& f) {
  for (unsigned edits = draw.below(4); edits > 0; --edits) {
    const std::size_t at = draw.below(static_cast<unsigned>(f.glyphs.size()));
    std::vector<std::string>& rows = f.glyphs[at].rows;
    switch (draw.below(7)) {
      case 0:
        if (!rows.empty()) {
          rows[draw.below(static_cast<unsigned>(rows.size()))][draw.below(f.width)] ^= '#' ^ '.';
        }
        break;
      case 1:
        f.glyphs[at].code = 32 + draw.below(8);
        break;
      case 2:
        f.glyphs.insert(f.glyphs.begin() + static_cast<std::ptrdiff_t>(at), f.glyphs[at]);
        break;
      case 3:
        f.glyphs.insert(f.glyphs.begin() + static_cast<std::ptrdiff_t>(at), glyph_of(draw, f));
        break;
      case 4:
        if (f.glyphs.size() > 1) f.glyphs.erase(f.glyphs.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 5:
        f.own = draw.below(3);
        break;
      default:
        // A BDF glyph's height is its own: a row added or taken away, down to none.
        if (!f.bdf) break;
        if (draw.below(2) == 0 && !rows.empty()) {
          rows.pop_back();
        } else if (rows.size() < 6) {
          rows.push_back(row_of(draw, f.width));
        }
        break;
    }
  }
}

std::string text_of(const font& f) {
  const auto shape_of = [&](std::size_t height) {
    return std::to_string(f.width) + ' ' + std::to_string(height) + " 1";
  };
  const std::string shape = shape_of(f.height);
  const std::string count = std::to_string(f.glyphs.size());
  std::string text;
  if (f.bdf) {
    text = "BDF hex upper\nSTARTFONT 2.1\nFONT -x-" + std::to_string(f.own) +
           "\nSIZE 3 75 75\nFONTBOUNDINGBOX " + shape + " 0\nCHARS " + count + '\n';
  } else {
    text = "PSF2 version " + std::to_string(f.own) + " headersize 32 flags 1 length " + count +
           " charsize " + std::to_string(f.height) + " height " + std::to_string(f.height) +
           " width " + std::to_string(f.width) + '\n';
  }
  for (const glyph& g : f.glyphs) {
    const std::string own_shape = shape_of(g.rows.size());
    if (f.bdf) {
      text += "STARTCHAR g" + std::to_string(g.code) + "\nENCODING " + std::to_string(g.code) +
              "\nSWIDTH 500 0\nDWIDTH " + std::to_string(f.width) + " 0\nBBX " +
              own_shape.substr(0, own_shape.size() - 2) + " 0 0\nBITMAP\n";
    } else {
      text += "unicode U+00" + std::to_string(g.code) + '\n';
    }
    text += own_shape + " 0 0 0 0 0\n";
    for (const std::string& row : g.rows) text += row + '\n';
    if (f.bdf) text += "ENDCHAR\n";
  }
  if (f.bdf) text += "ENDFONT\n";
  return text;
}

bool pack(std::string_view text, std::string& font) {
  bitmaptext::output_stream out(std::size_t{1} << 20);
  if (bitmaptext::pack_any(text.data(), text.size(), out) || out.overflowed()) return false;
  font.assign(out.held(), out.held_size());
  return true;
}

bitmaptext::merge_input input(const std::string& file) {
  return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

font_merge_result merge(font_kind kind, const std::string& base, const std::string& ours,
                        const std::string& theirs, bitmaptext::conflict_style style) {
  return bitmaptext::merge_fonts(kind, input(base), input(ours), input(theirs),
                                 {"ours:f", "theirs:f"}, style);
}

// The conflict's text with each conflict resolved as one side: that side's lines kept, the
// others and the markers dropped. Checks that the markers are in order and that each
// conflict's line opens one.
std::string resolved(const font_merge_result& run, bool ours) {
  std::string text;
  std::vector<std::uint64_t> opening;
  int state = 0;  // 0 outside, 1 in ours, 2 in the base, 3 in theirs
  std::uint64_t line = 0;
  for (std::size_t at = 0; at < run.bytes.size();) {
    const std::size_t end = run.bytes.find('\n', at);
    if (end == std::string::npos) stop("the conflict's text does not end with a newline");
    const std::string_view l(run.bytes.data() + at, end + 1 - at);
    at = end + 1;
    ++line;
    if (l == "<<<<<<< ours:f\n") {
      if (state != 0) stop("a conflict opens inside a conflict");
      state = 1;
      opening.push_back(line);
    } else if (l.substr(0, 7) == "|||||||") {
      if (state != 1) stop("a base marker outside ours");
      state = 2;
    } else if (l == "=======\n") {
      if (state != 1 && state != 2) stop("a separator outside a conflict");
      state = 3;
    } else if (l == ">>>>>>> theirs:f\n") {
      if (state != 3) stop("a conflict closes that is not open");
      state = 0;
    } else if (state == 0 || (ours && state == 1) || (!ours && state == 3)) {
      text.append(l);
    }
  }
  if (state != 0) stop("a conflict is left open");
  for (const bitmaptext::font_conflict& c : run.conflicts) {
    if (std::find(opening.begin(), opening.end(), c.line) == opening.end()) {
      stop("a conflict's line does not open a conflict");
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  drawn draw(data, size);
  font base;
  base.bdf = draw.below(2) == 1;
  base.width = 1 + draw.below(8);
  base.height = 1 + draw.below(4);
  for (unsigned n = 1 + draw.below(8); n > 0; --n) base.glyphs.push_back(glyph_of(draw, base));
  font ours = base, theirs = base;
  edit(draw, ours);
  edit(draw, theirs);
  const auto style = static_cast<bitmaptext::conflict_style>(draw.below(3));
  std::string files[3];
  const font* fonts[3] = {&base, &ours, &theirs};
  for (int s = 0; s < 3; ++s) {
    if (!pack(text_of(*fonts[s]), files[s])) stop("a drawn font does not pack");
  }
  const font_kind kind = base.bdf ? font_kind::bdf : font_kind::psf2;
  const font_merge_result run = merge(kind, files[0], files[1], files[2], style);
  const font_merge_result swapped = merge(kind, files[0], files[2], files[1], style);
  const std::string* taken = files[1] == files[2] || files[0] == files[2] ? &files[1]
                             : files[0] == files[1]                       ? &files[2]
                                                                          : nullptr;
  if (taken != nullptr && (run.what != outcome::merged || run.bytes != *taken)) {
    stop("a merge where two fonts are the same does not take the other");
  }
  if (run.what != swapped.what || run.conflicts.size() != swapped.conflicts.size() ||
      (run.what == outcome::merged && run.bytes != swapped.bytes)) {
    stop("swapping ours and theirs changes the merge");
  }
  if (run.what == outcome::merged) {
    if (bitmaptext::font_of_file(input(run.bytes).bytes, run.bytes.size()) != kind) {
      stop("a clean merge is not a font of its kind");
    }
  } else if (run.what == outcome::conflicts) {
    if (run.conflicts.empty()) stop("a conflict names no conflict");
    std::string font;
    if (!pack(resolved(run, true), font)) stop("the conflict resolved as ours does not pack");
    resolved(run, false);
  }
  return 0;
}
