// SPDX-License-Identifier: MIT
#include "fonts/font_merge.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/picture_index.hpp"
#include "fonts/font_merge_text.hpp"
#include "fonts/glyph_pictures.hpp"
#include "merge/merge_output.hpp"
#include "merge/merge_plan.hpp"

namespace bitmaptext {
namespace {

// The most that a side's text, or the merged font, may take in memory.
constexpr std::size_t most_held = std::size_t{1} << 30;

// A font's text, as show writes it, cut into the font's own lines and its glyphs.
struct font_text {
  std::string text;
  std::string_view prefix, suffix;  // the font's own lines before and after its glyphs
  std::vector<glyph_text> glyphs;
};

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
// `CHARS` line, PSF1's `mode` (whose bit 0 says 512 glyphs, else 256). The place of its digits.
std::pair<std::size_t, std::size_t> count_place(font_kind kind, std::string_view prefix) {
  constexpr auto none = std::pair{std::string_view::npos, std::size_t{0}};
  std::size_t at = std::string_view::npos;
  if (kind == font_kind::psf1 || kind == font_kind::psf2) {
    const std::string_view word = kind == font_kind::psf1 ? " mode " : " length ";
    const std::size_t found = line_at(prefix, 0).find(word);
    if (found != std::string_view::npos) at = found + word.size();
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

// The font's own lines with `count` for its glyph count. A PSF1 holds 256 or 512 glyphs; for
// any other count its mode is left as it is, and the font does not pack.
std::string with_count(font_kind kind, std::string_view prefix, std::uint64_t count) {
  std::string lines(prefix);
  const auto [at, size] = count_place(kind, prefix);
  if (at == std::string_view::npos) return lines;
  if (kind != font_kind::psf1) {
    lines.replace(at, size, std::to_string(count));
    return lines;
  }
  unsigned mode = 0;
  const auto [end, error] = std::from_chars(prefix.data() + at, prefix.data() + at + size, mode);
  if (error == std::errc() && (count == 256 || count == 512)) {
    lines.replace(at, size, std::to_string(count == 512 ? mode | 1U : mode & ~1U));
  }
  return lines;
}

const char* side_name(merge_side side) {
  return side == merge_side::ours ? "ours" : side == merge_side::theirs ? "theirs" : "the base";
}

// The text of a clean merge's glyphs, each glyph's own lines around its picture; or why
// there is none.
const char* write_merged_glyphs(const merge_plan& plan, const merge_files& files,
                                const std::vector<const glyph_text*>& own_lines,
                                glyphs_text& glyphs) {
  output_stream packed(most_held);
  write_packed(plan, files, packed);
  if (packed.overflowed()) return "the merged font is too large";
  const auto* merged = reinterpret_cast<const std::uint8_t*>(packed.held());
  const picture_index merged_index = index_pictures(merged, packed.held_size());
  header_line_writer header_lines;
  output_stream picture(most_held);
  for (const picture_place& p : merged_index.pictures) {
    const std::uint32_t id = own_lines_id(p.header);
    if (id >= own_lines.size()) return "a merged glyph lost its own lines";
    const glyph_shape shape{p.header.words[0], p.header.words[1], p.header.words[2]};
    picture.clear_held();
    if (show_glyph(shape, merged + p.body(), picture, header_lines) || picture.overflowed()) {
      return "the merged font is too large";
    }
    glyphs.text.append(own_lines[id]->before).append(picture.held(), picture.held_size());
    glyphs.text.append(own_lines[id]->after);
  }
  glyphs.glyphs = merged_index.pictures.size();
  return nullptr;
}

font_merge_result refused(std::string words) {
  font_merge_result result;
  result.what = font_merge_result::outcome::refused;
  result.words = std::move(words);
  return result;
}

}  // namespace

font_merge_result merge_fonts(font_kind kind, const merge_input& base, const merge_input& ours,
                              const merge_input& theirs, const merge_labels& labels,
                              conflict_style style) {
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
      number_own_lines(found->second, indexes[s].pictures[g], bytes);
    }
    files[s] = {bytes, indexes[s].pictures};
  }
  const merge_plan plan = plan_merge(files, style);
  glyphs_text glyphs;
  if (plan.conflicts.empty()) {
    if (const char* why = write_merged_glyphs(plan, files, own_lines, glyphs)) return refused(why);
  } else {
    glyphs = write_glyphs_text(plan, files, own_lines, labels, style);
  }
  // The font's own lines before its glyphs and after them, each taken from the side that
  // changed it, with the count of the glyphs the text holds.
  std::array<std::string, 3> prefixes;
  for (std::size_t s = 0; s < 3; ++s)
    prefixes[s] = with_count(kind, texts[s].prefix, glyphs.glyphs);
  font_merge_result result;
  std::string& text = result.bytes;
  const std::uint64_t prefix_conflict =
      write_own_lines(prefixes[0], prefixes[1], prefixes[2], labels, style, text);
  if (prefix_conflict != 0) result.conflicts.push_back({0, 0, prefix_conflict, {}});
  const auto glyphs_from = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  for (font_conflict c : glyphs.conflicts) {
    c.line += glyphs_from;
    result.conflicts.push_back(c);
  }
  text.append(glyphs.text);
  const std::uint64_t suffix_conflict =
      write_own_lines(texts[0].suffix, texts[1].suffix, texts[2].suffix, labels, style, text);
  if (suffix_conflict != 0) result.conflicts.push_back({0, 0, suffix_conflict, {}});
  if (!result.conflicts.empty()) {
    result.what = font_merge_result::outcome::conflicts;
    return result;
  }
  // Packed, and shown again: the font must give the merged text back.
  output_stream font(most_held);
  if (pack_any(text.data(), text.size(), font) || font.overflowed()) {
    return refused("the merged glyphs do not make a whole font (a glyph's size or count)");
  }
  std::string bytes(font.held(), font.held_size());
  output_stream again(most_held);
  if (show_any(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), again) ||
      std::string_view(again.held(), again.held_size()) != text) {
    return refused("the merged font does not show as its merged text");
  }
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace bitmaptext
