// SPDX-License-Identifier: MIT
#include "fonts/font_merge.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/picture_index.hpp"
#include "fonts/glyph_pictures.hpp"
#include "merge/merge_output.hpp"
#include "merge/merge_plan.hpp"

namespace bitmaptext {
namespace {

// The most that a side's text, or the merged font, may take in memory.
constexpr std::size_t most_held = std::size_t{1} << 30;

// A glyph in a font's text: its own lines before and after its picture, and the picture.
struct glyph_text {
  std::string_view before, picture, after;
};

// A font's text, as show writes it, cut into the font's own lines and its glyphs.
struct font_text {
  std::string text;
  std::string_view prefix, suffix;  // the font's own lines before and after its glyphs
  std::vector<glyph_text> glyphs;
};

std::string_view line_at(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string_view::npos ? end : end + 1 - at);
}

// The first word of a line, without its newline.
std::string_view word_of(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return first_word(line);
}

// A picture's row count: the second number of its header line.
std::uint64_t rows_of(std::string_view header) {
  std::size_t at = 0;
  while (at < header.size() && header[at] != ' ') ++at;
  while (at < header.size() && header[at] == ' ') ++at;
  std::uint64_t rows = 0;
  std::from_chars(header.data() + at, header.data() + header.size(), rows);
  return rows;
}

// A PSF text is its first line and its glyphs, each its unicode line (if any) and picture;
// a BDF glyph is its lines from STARTCHAR (or the end of the glyph before) to ENDCHAR.
bool cut_text(font_kind kind, font_text& font) {
  const std::string_view text = font.text;
  const bool bdf = kind == font_kind::bdf;
  std::size_t own = bdf ? std::string_view::npos : line_at(text, 0).size();
  std::size_t at = bdf ? 0 : own;
  while (at < text.size()) {
    const std::string_view line = line_at(text, at);
    if (own == std::string_view::npos && word_of(line) == "STARTCHAR") own = at;
    if (!starts_with_number(line)) {
      at += line.size();
      continue;
    }
    if (own == std::string_view::npos) return false;
    glyph_text glyph;
    glyph.before = text.substr(own, at - own);
    std::size_t end = at + line.size();
    for (std::uint64_t rows = rows_of(line); rows > 0; --rows) {
      if (end >= text.size()) return false;
      end += line_at(text, end).size();
    }
    glyph.picture = text.substr(at, end - at);
    at = end;
    if (bdf) {
      for (std::string_view after;; at += after.size()) {
        if (at >= text.size()) return false;
        after = line_at(text, at);
        if (starts_with_number(after)) return false;
        if (word_of(after) == "ENDCHAR") {
          at += after.size();
          break;
        }
      }
      glyph.after = text.substr(end, at - end);
    }
    own = at;
    font.glyphs.push_back(glyph);
  }
  if (own == std::string_view::npos) own = text.size();  // a BDF without glyphs
  const std::size_t glyphs_start =
      font.glyphs.empty()
          ? own
          : static_cast<std::size_t>(font.glyphs.front().before.data() - text.data());
  font.prefix = text.substr(0, glyphs_start);
  font.suffix = text.substr(own);
  return true;
}

// Where the glyph count is in the font's own lines: PSF2's `length` on its first line, BDF's
// `CHARS` line (PSF1's count is in bit 0 of `mode`, held as it is). The place of its digits.
std::pair<std::size_t, std::size_t> count_place(font_kind kind, std::string_view prefix) {
  constexpr auto none = std::pair{std::string_view::npos, std::size_t{0}};
  std::size_t at = std::string_view::npos;
  if (kind == font_kind::psf2) {
    const std::string_view first = line_at(prefix, 0);
    const std::size_t word = first.find(" length ");
    if (word != std::string_view::npos) at = word + 8;
  } else if (kind == font_kind::bdf) {
    for (std::size_t line = 0; line < prefix.size(); line += line_at(prefix, line).size()) {
      if (word_of(line_at(prefix, line)) == "CHARS") {
        at = line + 5;
        while (at < prefix.size() && prefix[at] == ' ') ++at;
        break;
      }
    }
  }
  if (at == std::string_view::npos) return none;
  std::size_t end = at;
  while (end < prefix.size() && prefix[end] >= '0' && prefix[end] <= '9') ++end;
  return {at, end - at};
}

// The font's own lines with `count` in place of its glyph count.
std::string with_count(font_kind kind, std::string_view prefix, const std::string& count) {
  std::string lines(prefix);
  const auto [at, size] = count_place(kind, prefix);
  if (at != std::string_view::npos) lines.replace(at, size, count);
  return lines;
}

void write_words(std::uint32_t id, std::uint8_t* header) {
  write_word(static_cast<std::uint16_t>(id >> 16), header + 6);
  write_word(static_cast<std::uint16_t>(id & 0xffff), header + 8);
}

std::uint32_t read_id(const bitmap_header& header) {
  return std::uint32_t{header.words[3]} << 16 | header.words[4];
}

const char* side_name(merge_side side) {
  return side == merge_side::ours ? "ours" : side == merge_side::theirs ? "theirs" : "the base";
}

font_merge_result refused(std::string words) {
  font_merge_result result;
  result.what = font_merge_result::outcome::refused;
  result.words = std::move(words);
  return result;
}

}  // namespace

font_merge_result merge_fonts(font_kind kind, const merge_input& base, const merge_input& ours,
                              const merge_input& theirs) {
  const std::array<const merge_input*, 3> inputs{&base, &ours, &theirs};
  std::array<font_text, 3> texts;
  std::array<std::string, 3> natives;
  for (std::size_t s = 0; s < 3; ++s) {
    const char* side = side_name(static_cast<merge_side>(s));
    output_stream shown(most_held);
    if (show_any(inputs[s]->bytes, inputs[s]->size, shown) || shown.overflowed()) {
      return refused(std::string(side) + " is not a whole font");
    }
    texts[s].text.assign(shown.held(), shown.held_size());
    std::uint64_t width = 0;
    if (!cut_text(kind, texts[s]) ||
        font_pictures(kind, inputs[s]->bytes, inputs[s]->size, natives[s], width)) {
      return refused(std::string(side) + " is not a whole font");
    }
  }
  // The font's own data outside its glyphs, its glyph count aside, from the side that changed it.
  std::array<std::string, 3> own_data;
  for (std::size_t s = 0; s < 3; ++s) {
    own_data[s] = with_count(kind, texts[s].prefix, "") + '\n' + std::string(texts[s].suffix);
  }
  const std::size_t b = 0, o = 1, t = 2;
  std::size_t container = o;
  if (own_data[o] == own_data[b] && own_data[t] != own_data[b]) {
    container = t;
  } else if (own_data[o] != own_data[b] && own_data[t] != own_data[b] &&
             own_data[o] != own_data[t]) {
    font_merge_result result;
    result.what = font_merge_result::outcome::conflicts;
    result.words = "both sides changed the font's own data outside its glyphs differently";
    return result;
  }
  // Each glyph's own lines, the same on any side, named by one number in its header's spare
  // words, so that the merge takes them as part of the glyph.
  std::map<std::string, std::uint32_t> ids;
  std::vector<const glyph_text*> own_lines;
  std::array<picture_index, 3> indexes;
  merge_files files;
  for (std::size_t s = 0; s < 3; ++s) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(natives[s].data());
    indexes[s] = index_pictures(bytes, natives[s].size());
    if (!indexes[s].end.whole() || indexes[s].pictures.size() != texts[s].glyphs.size()) {
      return refused(std::string(side_name(static_cast<merge_side>(s))) +
                     " does not show as many glyphs as it holds");
    }
    for (std::size_t g = 0; g < texts[s].glyphs.size(); ++g) {
      const glyph_text& glyph = texts[s].glyphs[g];
      std::string key = std::to_string(glyph.before.size()) + ':';
      key.append(glyph.before).append(glyph.after);
      const auto [found, added] = ids.try_emplace(std::move(key), own_lines.size());
      if (added) own_lines.push_back(&glyph);
      write_words(found->second, bytes + indexes[s].pictures[g].offset);
    }
    indexes[s] = index_pictures(bytes, natives[s].size());
    files[s] = {bytes, indexes[s].pictures};
  }
  const merge_plan plan = plan_merge(files);
  if (!plan.conflicts.empty()) {
    // The first glyph in conflict, by its place in the side that holds it.
    font_merge_result result;
    result.what = font_merge_result::outcome::conflicts;
    bool in_conflict = false;
    for (const merge_piece& piece : plan.pieces) {
      if (piece.what == merge_piece::kind::ours_marker) in_conflict = true;
      const bool glyph =
          piece.what == merge_piece::kind::pictures || piece.what == merge_piece::kind::elements;
      if (!in_conflict || !glyph || piece.side == merge_side::base) continue;
      const glyph_text& text = texts[static_cast<std::size_t>(piece.side)].glyphs[piece.picture];
      std::string_view named;  // its unicode or STARTCHAR line
      for (std::size_t at = 0; at < text.before.size() && named.empty();) {
        const std::string_view line = line_at(text.before, at);
        if (word_of(line) == "unicode" || word_of(line) == "STARTCHAR") {
          named = line.substr(0, line.size() - 1);
        }
        at += line.size();
      }
      result.words = "glyph " + std::to_string(piece.picture + 1) + " of " + side_name(piece.side) +
                     (named.empty() ? std::string() : " (" + std::string(named) + ")") +
                     " has conflicting changes";
      break;
    }
    if (result.words.empty()) result.words = "a glyph has conflicting changes";
    if (plan.conflicts.size() > 1) {
      result.words += ", and " + std::to_string(plan.conflicts.size() - 1) + " more glyphs";
    }
    return result;
  }
  output_stream packed(most_held);
  write_packed(plan, files, packed);
  if (packed.overflowed()) return refused("the merged font is too large");
  const std::string merged(packed.held(), packed.held_size());
  const picture_index merged_index =
      index_pictures(reinterpret_cast<const std::uint8_t*>(merged.data()), merged.size());
  // The merged font's text: each glyph's own lines around its picture.
  std::string text =
      with_count(kind, texts[container].prefix, std::to_string(merged_index.pictures.size()));
  header_line_writer header_lines;
  output_stream picture(most_held);
  for (const picture_place& p : merged_index.pictures) {
    const std::uint32_t id = read_id(p.header);
    if (id >= own_lines.size()) return refused("a merged glyph lost its own lines");
    const glyph_shape shape{p.header.words[0], p.header.words[1], p.header.words[2]};
    picture.clear_held();
    if (show_glyph(shape, reinterpret_cast<const std::uint8_t*>(merged.data()) + p.body(), picture,
                   header_lines) ||
        picture.overflowed()) {
      return refused("the merged font is too large");
    }
    text.append(own_lines[id]->before).append(picture.held(), picture.held_size());
    text.append(own_lines[id]->after);
  }
  text.append(texts[container].suffix);
  // Packed, and shown again: the font must give the merged text back.
  output_stream font(most_held);
  if (pack_any(text.data(), text.size(), font) || font.overflowed()) {
    return refused("the merged glyphs do not make a whole font (a glyph's size or count)");
  }
  font_merge_result result;
  result.bytes.assign(font.held(), font.held_size());
  output_stream again(most_held);
  if (show_any(reinterpret_cast<const std::uint8_t*>(result.bytes.data()), result.bytes.size(),
               again) ||
      std::string_view(again.held(), again.held_size()) != text) {
    return refused("the merged font does not show as its merged text");
  }
  return result;
}

}  // namespace bitmaptext
