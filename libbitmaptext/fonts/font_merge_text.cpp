// SPDX-License-Identifier: MIT
#include "fonts/font_merge_text.hpp"

#include <algorithm>
#include <array>

#include "fonts/glyph_pictures.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size(); at += lines.back().size()) {
    lines.push_back(line_at(text, at));
  }
  return lines;
}

void append_marker(char sign, std::size_t size, std::string_view label, std::string& text) {
  text.append(size, sign);
  if (!label.empty()) text.append(1, ' ').append(label);
  text.append(1, '\n');
}

// Rows [first, end) of a picture.
void append_rows(const std::uint8_t* bytes, const picture_place& p, std::size_t first,
                 std::size_t end, std::string& text) {
  if (first >= end) return;
  const std::size_t row_bytes = p.header.row_bytes();
  const std::size_t at = text.size();
  text.resize(at + (end - first) * (8 * row_bytes + 1));
  expand_rows(bytes + p.row(first), row_bytes, end - first, text.data() + at);
}

// A glyph's header line: its width, height and row bytes.
void append_header(const bitmap_header& header, std::string& text) {
  const glyph_shape shape{header.words[0], header.words[1], header.words[2]};
  char line[max_header_line];
  text.append(line, write_header_line(shape.header(), line));
}

std::uint64_t lines_in(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string joined(const std::vector<std::string_view>& lines, std::size_t begin, std::size_t end) {
  std::string text;
  for (std::size_t k = begin; k < end; ++k) text.append(lines[k]);
  return text;
}

// Both sides of a conflict between markers, after the `lines` that `text` holds. Where it
// `trims`, the lines that both sides share at either end are outside them, as git's merge
// and zdiff3 styles have them; in the diff3 style only those that the base shares too, and
// the base's part is what is left of it. Gives the line of the first marker, from 1.
std::uint64_t append_conflict(std::string_view base, std::string_view ours, std::string_view theirs,
                              const merge_labels& labels, conflict_style style, bool trims,
                              std::uint64_t lines, std::string& text) {
  const std::vector<std::string_view> b = lines_of(base), o = lines_of(ours), t = lines_of(theirs);
  const bool diff3 = style == conflict_style::diff3;
  const std::size_t fewer = trims ? std::min({o.size(), t.size(), diff3 ? b.size() : o.size()}) : 0;
  std::size_t front = 0, back = 0;
  const auto shared = [&](std::size_t ko, std::size_t kt, std::size_t kb) {
    return o[ko] == t[kt] && (!diff3 || b[kb] == o[ko]);
  };
  while (front < fewer && shared(front, front, front)) ++front;
  while (back < fewer - front &&
         shared(o.size() - 1 - back, t.size() - 1 - back, b.size() - 1 - back)) {
    ++back;
  }
  text.append(joined(o, 0, front));
  const std::uint64_t line = lines + front + 1;
  append_marker('<', labels.marker_size, labels.ours, text);
  text.append(joined(o, front, o.size() - back));
  if (style != conflict_style::merge) {
    append_marker('|', labels.marker_size, labels.base, text);
    text.append(diff3 ? joined(b, front, b.size() - back) : std::string(base));
  }
  append_marker('=', labels.marker_size, {}, text);
  text.append(joined(t, front, t.size() - back));
  append_marker('>', labels.marker_size, labels.theirs, text);
  text.append(joined(o, o.size() - back, o.size()));
  return line;
}

class glyphs_writer {
 public:
  glyphs_writer(const merge_files& files, const std::vector<const glyph_text*>& own_lines,
                const merge_labels& labels, conflict_style style, glyphs_text& result)
      : files_(files), own_lines_(own_lines), labels_(labels), style_(style), result_(result) {}

  void write(const merge_plan& plan) {
    for (const merge_piece& piece : plan.pieces) {
      switch (piece.what) {
        case merge_piece::kind::pictures:
          pictures(piece);
          break;
        case merge_piece::kind::elements:
          elements(piece);
          break;
        case merge_piece::kind::ours_marker:
          open(plan);
          break;
        case merge_piece::kind::base_marker:
          ++native_lines_;
          section_ = merge_side::base;
          break;
        case merge_piece::kind::separator:
          ++native_lines_;
          section_ = merge_side::theirs;
          break;
        case merge_piece::kind::theirs_marker:
          ++native_lines_;
          close();
          break;
      }
    }
  }

 private:
  const glyph_text& own(std::uint32_t id) const { return *own_lines_[id]; }
  const picture_file& file_of(merge_side side) const {
    return files_[static_cast<std::size_t>(side)];
  }
  std::size_t at() const { return static_cast<std::size_t>(section_); }
  // Where text goes: the side of the conflict it is in, or the text.
  std::string& sink() { return in_section_ ? sections_[at()] : result_.text; }
  // Glyphs are counted outside conflicts and on our side of them.
  bool counted() const { return !in_section_ || section_ == merge_side::ours; }
  void name_conflict(std::uint32_t id) {
    if (!naming_) return;
    opened_.named = std::string(naming_line(own(id)));
    naming_ = false;
  }

  void open(const merge_plan& plan) {
    // The plan's conflicts are where their markers are in the text of its pictures alone.
    ++native_lines_;
    reported_ = next_conflict_ < plan.conflicts.size() &&
                plan.conflicts[next_conflict_].line == native_lines_;
    if (reported_) {
      const picture_conflict& c = plan.conflicts[next_conflict_++];
      opened_ = {c.first_picture, c.last_picture, 0, {}};
      naming_ = true;
    }
    in_section_ = true;
    whole_glyphs_ = false;
    section_ = merge_side::ours;
    for (std::string& side : sections_) side.clear();
  }
  void close() {
    in_section_ = false;
    // The text's lines, counted on from where they were last counted.
    lines_ += lines_in(std::string_view(result_.text).substr(counted_));
    counted_ = result_.text.size();
    // Whole glyphs stay whole on each side, as whole pictures do; the lines of one glyph
    // that both sides keep around those in conflict are outside it.
    const std::uint64_t line = append_conflict(sections_[0], sections_[1], sections_[2], labels_,
                                               style_, !whole_glyphs_, lines_, result_.text);
    if (reported_) {
      opened_.line = line;
      result_.conflicts.push_back(opened_);
    }
  }

  void pictures(const merge_piece& piece) {
    const picture_file& file = file_of(piece.side);
    std::string& text = sink();
    if (in_section_) whole_glyphs_ = true;
    for (std::size_t k = piece.picture; k < piece.picture + piece.count; ++k) {
      const picture_place& p = file.pictures[k];
      const std::uint32_t id = own_lines_id(p.header);
      name_conflict(id);
      text.append(own(id).before);
      append_header(p.header, text);
      append_rows(file.bytes, p, 0, p.header.row_count(), text);
      text.append(own(id).after);
      native_lines_ += 1 + std::uint64_t{p.header.row_count()};
      if (counted()) ++result_.glyphs;
    }
  }

  // Part of a glyph: its own lines go with its header line, and those after its picture
  // with its last row.
  void elements(const merge_piece& piece) {
    const picture_file& file = file_of(piece.side);
    const picture_place& p = file.pictures[piece.picture];
    std::string& text = sink();
    std::size_t first = piece.first;
    const std::size_t end = piece.first + piece.count;
    native_lines_ += piece.count;
    // The sides the piece is of: all of them outside a conflict.
    const std::size_t from = in_section_ ? at() : 0, to = in_section_ ? at() + 1 : 3;
    if (first == 0) {
      const std::uint32_t id = own_lines_id(p.header);
      for (std::size_t s = from; s < to; ++s) {
        current_[s] = id;
        rows_left_[s] = p.header.row_count();
      }
      text.append(own(id).before);
      append_header(p.header, text);
      if (counted()) ++result_.glyphs;
      first = 1;
    }
    const std::size_t side = in_section_ ? at() : 1;
    name_conflict(current_[side]);
    append_rows(file.bytes, p, first - 1, end - 1, text);
    for (std::size_t s = from; s < to; ++s) rows_left_[s] -= end - first;
    // The glyph ends with the last row its header line announces, whichever side's it is.
    if (rows_left_[side] != 0) return;
    if (in_section_) {
      text.append(own(current_[side]).after);
      return;
    }
    // A BDF glyph's ENDCHAR line, which may differ where its header lines conflicted.
    const std::string_view ours = own(current_[1]).after, theirs = own(current_[2]).after;
    if (ours == theirs) {
      text.append(ours);
    } else {
      append_conflict(own(current_[0]).after, ours, theirs, labels_, style_, true, 0, text);
    }
  }

  const merge_files& files_;
  const std::vector<const glyph_text*>& own_lines_;
  const merge_labels& labels_;
  conflict_style style_;
  glyphs_text& result_;
  std::uint64_t native_lines_ = 0;  // of the plan's text of pictures, without own lines
  std::size_t counted_ = 0;         // the text's characters whose lines are counted
  std::uint64_t lines_ = 0;         // in them
  std::size_t next_conflict_ = 0;
  font_conflict opened_;  // the conflict whose sides are being written
  bool reported_ = false, naming_ = false;
  bool in_section_ = false;
  bool whole_glyphs_ = false;  // a side of the conflict holds whole glyphs
  merge_side section_ = merge_side::ours;
  std::array<std::string, 3> sections_;     // a conflict's sides, by side, until it closes
  std::array<std::uint32_t, 3> current_{};  // the own lines of the glyph's header, by side
  std::array<std::size_t, 3> rows_left_{};  // the rows of the glyph still to come, by side
};

}  // namespace

std::string_view line_at(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string_view::npos ? end : end + 1 - at);
}

std::string_view naming_line(const glyph_text& glyph) {
  for (std::size_t at = 0; at < glyph.before.size();) {
    const std::string_view line = line_at(glyph.before, at);
    const std::string_view word = first_word(line.substr(0, line.size() - 1));
    if (word == "unicode" || word == "STARTCHAR") return line.substr(0, line.size() - 1);
    at += line.size();
  }
  return {};
}

std::uint32_t own_lines_id(const bitmap_header& header) {
  return std::uint32_t{header.words[3]} << 16 | header.words[4];
}

void number_own_lines(std::uint32_t id, picture_place& place, std::uint8_t* bytes) {
  place.header.words[3] = static_cast<std::uint16_t>(id >> 16);
  place.header.words[4] = static_cast<std::uint16_t>(id & 0xffff);
  write_word(place.header.words[3], bytes + place.offset + 6);
  write_word(place.header.words[4], bytes + place.offset + 8);
}

glyphs_text write_glyphs_text(const merge_plan& plan, const merge_files& files,
                              const std::vector<const glyph_text*>& own_lines,
                              const merge_labels& labels, conflict_style style) {
  glyphs_text result;
  glyphs_writer(files, own_lines, labels, style, result).write(plan);
  return result;
}

std::uint64_t write_own_lines(std::string_view base, std::string_view ours, std::string_view theirs,
                              const merge_labels& labels, conflict_style style, std::string& text) {
  if (ours == base || theirs == base || ours == theirs) {
    text.append(ours == base ? theirs : ours);
    return 0;
  }
  return append_conflict(base, ours, theirs, labels, style, true, lines_in(text), text);
}

}  // namespace bitmaptext
