// SPDX-License-Identifier: MIT
#include "merge/merge_plan.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "merge/sequence_diff.hpp"
#include "merge/three_way.hpp"

namespace bitmaptext {
namespace {

using kind = merge_chunk::kind;

// Numbers for contents, equal for equal bytes, counted from `first` as they are met.
class interner {
 public:
  explicit interner(std::uint32_t first = 0) : next_(first) {}
  std::uint32_t operator()(std::string_view bytes) {
    const auto [at, added] = numbers_.try_emplace(bytes, next_);
    if (added) ++next_;
    return at->second;
  }

 private:
  std::unordered_map<std::string_view, std::uint32_t> numbers_;
  std::uint32_t next_;
};

std::uint32_t lines_of(const picture_place& p) {
  return 1 + std::uint32_t{p.header.row_count()};
}

// Pictures aligned as a text diff aligns their lines: a picture deleted or inserted costs its
// lines, and one changed in place the lines it does not keep, on each side. Only a picture
// that keeps most of its lines (its header line and most rows), or a blank one drawn, is that
// picture changed; any other is one deleted and another inserted, since taking it for a
// change would align the pictures around it on little evidence.
class picture_costs : public alignment_costs {
 public:
  picture_costs(const picture_file& base, const std::vector<char>& base_blank,
                const picture_file& side, const std::vector<char>& side_blank)
      : base_(base), side_(side), base_blank_(base_blank), side_blank_(side_blank) {}
  std::uint32_t deleted(std::size_t b) const override { return lines_of(base_.pictures[b]); }
  std::uint32_t inserted(std::size_t s) const override { return lines_of(side_.pictures[s]); }
  std::uint32_t changed(std::size_t b, std::size_t s) const override {
    const picture_place& from = base_.pictures[b];
    const picture_place& to = side_.pictures[s];
    const bool same_header =
        std::memcmp(base_.bytes + from.offset, side_.bytes + to.offset, header_bytes) == 0;
    // A blank glyph drawn (or a glyph erased) keeps its header line: it is that glyph, however
    // many rows it drew.
    const bool drawn = same_header && (base_blank_[b] != 0 || side_blank_[s] != 0);
    const std::uint32_t lines = lines_of(from) + lines_of(to);
    std::uint32_t kept = same_header ? 1 : 0;
    const std::size_t row_bytes = from.header.row_bytes();
    const std::size_t rows = from.header.row_count(), side_rows = to.header.row_count();
    if (row_bytes == to.header.row_bytes()) {
      const auto same_row = [&](std::size_t r, std::size_t side_r) {
        return std::memcmp(base_.bytes + from.row(r), side_.bytes + to.row(side_r), row_bytes) == 0;
      };
      if (rows == side_rows) {
        for (std::size_t r = 0; r < rows; ++r) {
          // Most lines can no longer be kept: not worth counting further.
          if (!drawn && 4 * (kept + rows - r) <= lines) return 0;
          kept += same_row(r, r) ? 1U : 0U;
        }
      } else {
        // Rows added or taken away: the rows kept at either end.
        const std::size_t fewer = std::min(rows, side_rows);
        std::size_t front = 0, back = 0;
        while (front < fewer && same_row(front, front)) ++front;
        while (back < fewer - front && same_row(rows - 1 - back, side_rows - 1 - back)) ++back;
        kept += static_cast<std::uint32_t>(front + back);
      }
    }
    return drawn || 4 * kept > lines ? lines - 2 * kept : 0;
  }

 private:
  const picture_file& base_;
  const picture_file& side_;
  const std::vector<char>& base_blank_;
  const std::vector<char>& side_blank_;
};

// For each picture of a file, whether all its rows are blank.
std::vector<char> blank_pictures(const picture_file& file) {
  std::vector<char> blank;
  blank.reserve(file.pictures.size());
  for (const picture_place& p : file.pictures) {
    blank.push_back(std::all_of(file.bytes + p.body(), file.bytes + p.end(),
                                [](std::uint8_t byte) { return byte == 0; })
                        ? 1
                        : 0);
  }
  return blank;
}

// Rows in the same place on all three sides are slots: the hunks of a side are its runs of
// lines that differ from the base's in the same place.
std::vector<hunk> slot_hunks(std::span<const std::uint32_t> base,
                             std::span<const std::uint32_t> side) {
  std::vector<hunk> hunks;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (base[i] == side[i]) continue;
    if (hunks.empty() || hunks.back().base_end != i) hunks.push_back({i, i, i, i, true});
    hunks.back().base_end = hunks.back().side_end = i + 1;
  }
  return hunks;
}

// A stretch of one side's elements (or pictures), from `begin` to `end`.
struct stretch {
  merge_side side;
  std::size_t begin, end;
};

class planner {
 public:
  planner(const merge_files& files, conflict_style style) : files_(files), style_(style) {}

  merge_plan run() {
    interner number;
    std::array<std::vector<std::uint32_t>, 3> ids;
    for (std::size_t s = 0; s < 3; ++s) {
      for (const picture_place& place : files_[s].pictures) {
        ids[s].push_back(number(bytes_of(static_cast<merge_side>(s), place.offset, place.end())));
      }
    }
    pictures_ = &ids;
    std::array<std::vector<char>, 3> blank;
    for (std::size_t s = 0; s < 3; ++s) blank[s] = blank_pictures(files_[s]);
    const picture_costs ours_costs(files_[0], blank[0], files_[1], blank[1]);
    const picture_costs theirs_costs(files_[0], blank[0], files_[2], blank[2]);
    for (const merge_chunk& c :
         merge_sequences(ids[0], ids[1], ids[2], diff_sequences(ids[0], ids[1], ours_costs),
                         diff_sequences(ids[0], ids[2], theirs_costs))) {
      switch (c.what) {
        case kind::unchanged:
        case kind::ours:
        case kind::both_same:
          add_pictures({merge_side::ours, c.ours_begin, c.ours_end});
          break;
        case kind::theirs:
          add_pictures({merge_side::theirs, c.theirs_begin, c.theirs_end});
          break;
        case kind::conflict:
          merge_pictures(c);
          break;
      }
    }
    return std::move(plan_);
  }

 private:
  std::string_view bytes_of(merge_side side, std::size_t begin, std::size_t end) const {
    const auto* bytes = files_[static_cast<std::size_t>(side)].bytes;
    return {reinterpret_cast<const char*>(bytes) + begin, end - begin};
  }
  const picture_place& place(merge_side side, std::size_t picture) const {
    return files_[static_cast<std::size_t>(side)].pictures[picture];
  }
  std::uint32_t picture_id(merge_side side, std::size_t picture) const {
    return (*pictures_)[static_cast<std::size_t>(side)][picture];
  }

  // Pictures that both sides changed. Where each side changed them in place, they are merged
  // a picture at a time; otherwise the two sides' pictures conflict as a whole, less any they
  // share at each end.
  void merge_pictures(const merge_chunk& c) {
    const std::size_t count = c.base_end - c.base_begin;
    if (c.in_place && c.ours_end - c.ours_begin == count &&
        c.theirs_end - c.theirs_begin == count) {
      for (std::size_t k = 0; k < count; ++k) {
        merge_picture(c.base_begin + k, c.ours_begin + k, c.theirs_begin + k);
      }
      return;
    }
    stretch ours{merge_side::ours, c.ours_begin, c.ours_end};
    stretch theirs{merge_side::theirs, c.theirs_begin, c.theirs_end};
    const auto same = [&](std::size_t o, std::size_t t) {
      return picture_id(merge_side::ours, o) == picture_id(merge_side::theirs, t);
    };
    const std::size_t before = ours.begin;
    while (trims() && ours.begin < ours.end && theirs.begin < theirs.end &&
           same(ours.begin, theirs.begin)) {
      ++ours.begin, ++theirs.begin;
    }
    add_pictures({merge_side::ours, before, ours.begin});
    const std::size_t after = ours.end;
    while (trims() && ours.begin < ours.end && theirs.begin < theirs.end &&
           same(ours.end - 1, theirs.end - 1)) {
      --ours.end, --theirs.end;
    }
    const std::uint64_t first = pictures_done_ + 1;
    const std::uint64_t pictures = std::max<std::size_t>(ours.end - ours.begin, 1);
    open_conflict(first, first + pictures - 1);
    add_pictures(ours);
    if (open_base()) add_pictures({merge_side::base, c.base_begin, c.base_end});
    separate();
    add_pictures(theirs);
    close_conflict();
    add_pictures({merge_side::ours, ours.end, after});
  }

  void merge_picture(std::size_t b, std::size_t o, std::size_t t) {
    const std::uint32_t base = picture_id(merge_side::base, b);
    const std::uint32_t ours = picture_id(merge_side::ours, o);
    const std::uint32_t theirs = picture_id(merge_side::theirs, t);
    if (ours == theirs || base == theirs) return add_pictures({merge_side::ours, o, o + 1});
    if (base == ours) return add_pictures({merge_side::theirs, t, t + 1});
    merge_rows({b, o, t});
  }

  // The lines of one picture that both sides changed: the header line and the rows.
  void merge_rows(const std::array<std::size_t, 3>& picture) {
    std::array<std::vector<std::uint32_t>, 3> ids;
    // Header lines are numbered apart from rows, so that a row never matches a header.
    std::array<std::string_view, 3> headers;
    interner rows(3);
    for (std::size_t s = 0; s < 3; ++s) {
      const auto side = static_cast<merge_side>(s);
      const picture_place& p = place(side, picture[s]);
      headers[s] = bytes_of(side, p.offset, p.body());
      ids[s].push_back(static_cast<std::uint32_t>(
          std::find(headers.begin(), headers.begin() + static_cast<std::ptrdiff_t>(s) + 1,
                    headers[s]) -
          headers.begin()));
      for (std::size_t r = 0; r < p.header.row_count(); ++r) {
        ids[s].push_back(rows(bytes_of(side, p.row(r), p.row(r + 1))));
      }
    }
    const bool slots = ids[0].size() == ids[1].size() && ids[0].size() == ids[2].size();
    const std::vector<merge_chunk> chunks =
        slots ? merge_sequences(ids[0], ids[1], ids[2], slot_hunks(ids[0], ids[1]),
                                slot_hunks(ids[0], ids[2]))
              : merge_sequences(ids[0], ids[1], ids[2]);
    const std::uint64_t number = pictures_done_ + 1;
    const bool clean = std::none_of(chunks.begin(), chunks.end(),
                                    [](const merge_chunk& c) { return c.what == kind::conflict; });
    if (clean) {
      std::vector<stretch> result;
      result.reserve(chunks.size());
      for (const merge_chunk& c : chunks) result.push_back(taken(c));
      if (holds_together(result, picture)) {
        for (const stretch& s : result) add_elements(picture, s);
        pictures_done_ = number;
      } else {
        // Each side's rows fit its own header, not the one the merge would take.
        conflict_whole(picture, number);
      }
      return;
    }
    if (!slots) {
      // A side that added or took away rows, and rows in conflict: the header the merge
      // would take fits one side's rows alone, so each side's picture is set whole.
      conflict_whole(picture, number);
      return;
    }
    bool reported = false;
    for (const merge_chunk& c : chunks) {
      if (c.what != kind::conflict) {
        add_elements(picture, taken(c));
        continue;
      }
      // Lines that both sides hold at either end of the conflict are no part of it.
      stretch ours{merge_side::ours, c.ours_begin, c.ours_end};
      stretch theirs{merge_side::theirs, c.theirs_begin, c.theirs_end};
      while (trims() && ours.begin < ours.end && theirs.begin < theirs.end &&
             ids[1][ours.begin] == ids[2][theirs.begin]) {
        ++ours.begin, ++theirs.begin;
      }
      add_elements(picture, {merge_side::ours, c.ours_begin, ours.begin});
      while (trims() && ours.begin < ours.end && theirs.begin < theirs.end &&
             ids[1][ours.end - 1] == ids[2][theirs.end - 1]) {
        --ours.end, --theirs.end;
      }
      if (reported) {
        open_marker();  // the picture is reported once, at its first conflict
      } else {
        open_conflict(number, number);
        reported = true;
      }
      add_elements(picture, ours);
      if (open_base()) add_elements(picture, {merge_side::base, c.base_begin, c.base_end});
      separate();
      add_elements(picture, theirs);
      close_conflict();
      add_elements(picture, {merge_side::ours, ours.end, c.ours_end});
    }
    // The picture was counted by its header line, wherever that went.
    pictures_done_ = number;
  }

  // One picture that conflicts as a whole: each side's, with its own header.
  void conflict_whole(const std::array<std::size_t, 3>& picture, std::uint64_t number) {
    open_conflict(number, number);
    add_pictures({merge_side::ours, picture[1], picture[1] + 1});
    if (open_base()) add_pictures({merge_side::base, picture[0], picture[0] + 1});
    separate();
    add_pictures({merge_side::theirs, picture[2], picture[2] + 1});
    close_conflict();
  }

  static stretch taken(const merge_chunk& c) {
    if (c.what == kind::theirs) return {merge_side::theirs, c.theirs_begin, c.theirs_end};
    return {merge_side::ours, c.ours_begin, c.ours_end};
  }

  // Whether the merged lines make a picture: one header line, first, and as many rows as it
  // announces, each as wide as it says.
  bool holds_together(const std::vector<stretch>& result,
                      const std::array<std::size_t, 3>& picture) const {
    const bitmap_header* header = nullptr;
    std::size_t rows = 0;
    for (const stretch& s : result) {
      if (s.begin == s.end) continue;
      const picture_place& p = place(s.side, picture[static_cast<std::size_t>(s.side)]);
      if (s.begin == 0) {
        if (header != nullptr || rows != 0) return false;
        header = &p.header;
      }
      const std::size_t count = s.end - s.begin - (s.begin == 0 ? 1 : 0);
      if (header == nullptr || (count > 0 && p.header.row_bytes() != header->row_bytes())) {
        return false;
      }
      rows += count;
    }
    return header != nullptr && rows == header->row_count();
  }

  void add_pictures(const stretch& s) {
    if (s.begin == s.end) return;
    plan_.pieces.push_back({merge_piece::kind::pictures, s.side, s.begin, 0, s.end - s.begin});
    for (std::size_t p = s.begin; p < s.end; ++p)
      lines_ += 1 + std::uint64_t{place(s.side, p).header.row_count()};
    if (!in_theirs_) pictures_done_ += s.end - s.begin;
  }
  void add_elements(const std::array<std::size_t, 3>& picture, const stretch& s) {
    if (s.begin == s.end) return;
    plan_.pieces.push_back({merge_piece::kind::elements, s.side,
                            picture[static_cast<std::size_t>(s.side)], s.begin, s.end - s.begin});
    lines_ += s.end - s.begin;
  }
  void open_conflict(std::uint64_t first, std::uint64_t last) {
    plan_.conflicts.push_back({first, last, lines_ + 1});
    open_marker();
  }
  void open_marker() {
    plan_.pieces.push_back({merge_piece::kind::ours_marker});
    ++lines_;
  }
  // Lines that both sides hold at either end of a conflict are taken out of it, but in
  // git's diff3 style.
  bool trims() const { return style_ != conflict_style::diff3; }
  // The base's part of a conflict, in the styles that show it: whether it is shown.
  bool open_base() {
    if (style_ == conflict_style::merge) return false;
    plan_.pieces.push_back({merge_piece::kind::base_marker});
    ++lines_;
    in_theirs_ = true;  // its pictures are no pictures of the text left for resolving
    return true;
  }
  void separate() {
    plan_.pieces.push_back({merge_piece::kind::separator});
    ++lines_;
    in_theirs_ = true;
  }
  void close_conflict() {
    plan_.pieces.push_back({merge_piece::kind::theirs_marker});
    ++lines_;
    in_theirs_ = false;
  }

  const merge_files& files_;
  conflict_style style_;
  const std::array<std::vector<std::uint32_t>, 3>* pictures_ = nullptr;
  merge_plan plan_;
  std::uint64_t lines_ = 0;          // of the text so far
  std::uint64_t pictures_done_ = 0;  // pictures of the text so far, ours in a conflict
  bool in_theirs_ = false;           // between a separator and the end of its conflict
};

}  // namespace

merge_plan plan_merge(const merge_files& files, conflict_style style) {
  return planner(files, style).run();
}

}  // namespace bitmaptext
