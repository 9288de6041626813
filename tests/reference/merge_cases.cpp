// SPDX-License-Identifier: MIT
#include "merge_cases.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

namespace reference {
namespace {

using rows = std::vector<std::uint8_t>;

struct glyph_maker {
  const draw_number& draw;
  std::size_t height;
  bool blanks_drawn_whole;
  std::set<std::string> taken;  // every glyph drawn so far, so that drawn glyphs are distinct
  std::vector<std::pair<rows, rows>> drawn;  // and the glyph each was changed from

  bool take(const rows& g, const rows& from) {
    if (!taken.insert(std::string(g.begin(), g.end())).second) return false;
    drawn.emplace_back(g, from);
    return true;
  }
  // Whether the glyph keeps fewer than half of its rows in the same place as any glyph so far
  // (but `except`), so that it cannot pass for one of them changed.
  bool unlike_all(const rows& g, const rows* except = nullptr) const {
    for (const auto& [other, from] : drawn) {
      // The two sides' changes of one glyph are alike, as they are in a real font.
      if (except != nullptr && (other == *except || from == *except)) continue;
      std::size_t same = 0;
      for (std::size_t r = 0; r < height; ++r) same += g[r] == other[r];
      if (2 * same >= height) return false;
    }
    return true;
  }

  std::uint8_t random_row() { return static_cast<std::uint8_t>(draw(256)); }

  // Rows drawn as a designer draws them: blank, random, or copied from the row above or from
  // the neighbour glyph's row.
  void draw_rows(rows& g, const rows* neighbour, std::size_t first, std::size_t count) {
    for (std::size_t r = first; r < first + count; ++r) {
      switch (draw(4)) {
        case 0:
          g[r] = 0;
          break;
        case 1:
          g[r] = r > 0 ? g[r - 1] : random_row();
          break;
        case 2:
          g[r] = neighbour != nullptr ? (*neighbour)[r] : random_row();
          break;
        default:
          g[r] = random_row();
      }
    }
  }

  // A new glyph unlike any other.
  rows fresh(const rows* neighbour) {
    for (int tries = 0;; ++tries) {
      rows g(height, 0);
      // Where the neighbours leave no room, rows of its own.
      draw_rows(g, tries < 100 ? neighbour : nullptr, 0, height);
      if (tries >= 100) {
        for (std::uint8_t& r : g) r = random_row();
      }
      g[draw(static_cast<std::uint32_t>(height))] = random_row();
      if (unlike_all(g) && take(g, g)) return g;
    }
  }

  // The glyph changed in place: fewer rows redrawn than kept (a blank glyph, up to half of
  // them), and unlike any other glyph but the other side's change of it.
  rows changed(const rows& from, const rows* neighbour) {
    const bool blank = from == rows(height, 0);
    for (int tries = 0; tries < 100; ++tries) {
      rows g = from;
      const std::size_t most =
          blank ? (blanks_drawn_whole ? height : height / 2) : (height - 1) / 2;
      const std::size_t count = 1 + draw(static_cast<std::uint32_t>(most));
      const std::size_t first = draw(static_cast<std::uint32_t>(height - count + 1));
      draw_rows(g, neighbour, first, count);
      g[first + draw(static_cast<std::uint32_t>(count))] ^=
          static_cast<std::uint8_t>(1U << draw(8));
      if (unlike_all(g, &from) && take(g, from)) return g;
    }
    return from;  // left as it was
  }
};

// One side's changes: each base slot kept, changed or deleted, and the glyphs inserted at
// each gap (gap i lies before slot i).
struct side_edit {
  enum class fate : std::uint8_t { kept, changed, deleted };
  std::vector<fate> slot;
  std::vector<rows> now;                  // a changed slot's glyph
  std::vector<std::vector<rows>> before;  // by gap, one more than the slots
  std::vector<bool> alike;                // a deleted slot was a blank glyph of a run
};

std::string packed(const std::vector<rows>& glyphs, std::size_t height) {
  std::string file;
  for (const rows& g : glyphs) {
    const unsigned words[8] = {8, static_cast<unsigned>(height), 1, 0, 0, 0, 0, 0};
    for (const unsigned w : words) {
      file += static_cast<char>(w >> 8);
      file += static_cast<char>(w & 0xFF);
    }
    for (const std::uint8_t r : g) file += static_cast<char>(r);
  }
  return file;
}

std::vector<rows> applied(const std::vector<rows>& base, const side_edit& e) {
  std::vector<rows> out;
  for (std::size_t i = 0; i <= base.size(); ++i) {
    out.insert(out.end(), e.before[i].begin(), e.before[i].end());
    if (i == base.size()) break;
    if (e.slot[i] == side_edit::fate::kept) out.push_back(base[i]);
    if (e.slot[i] == side_edit::fate::changed) out.push_back(e.now[i]);
  }
  return out;
}

}  // namespace

merge_case random_merge_case(const draw_number& draw, bool blanks_drawn_whole) {
  static constexpr std::size_t heights[] = {4, 6, 8, 16};
  glyph_maker make{draw, heights[draw(4)], blanks_drawn_whole, {}, {}};
  const rows blank(make.height, 0);
  make.take(blank, blank);
  // The base: runs of blank glyphs between glyphs drawn from their neighbours.
  const std::size_t size = draw(8) == 0 ? 2 + draw(300) : 1 + draw(40);
  std::vector<rows> base;
  std::vector<bool> distinct;
  while (base.size() < size) {
    if (draw(3) == 0) {
      for (std::size_t run = 1 + draw(12); run > 0 && base.size() < size; --run) {
        base.push_back(blank);
        distinct.push_back(false);
      }
    } else {
      base.push_back(make.fresh(base.empty() ? nullptr : &base.back()));
      distinct.push_back(true);
    }
  }
  // Each blank glyph's run of blank glyphs, by its first.
  std::vector<std::size_t> run(size);
  for (std::size_t i = 0; i < size; ++i) {
    run[i] = i > 0 && !distinct[i] && !distinct[i - 1] ? run[i - 1] : i;
  }
  std::array<side_edit, 2> sides;
  // Whether a side deleted a blank glyph of slot at's run.
  const auto deletes_alike_in = [&](const side_edit& e, std::size_t at) {
    for (std::size_t k = 0; k < e.alike.size(); ++k) {
      if (e.alike[k] && run[k] == run[at]) return true;
    }
    return false;
  };
  for (side_edit& e : sides) {
    e.slot.assign(size, side_edit::fate::kept);
    e.now.assign(size, {});
    e.before.assign(size + 1, {});
    e.alike.assign(size, false);
    for (std::size_t edits = 1 + draw(4); edits > 0; --edits) {
      const std::size_t at = draw(static_cast<std::uint32_t>(size));
      switch (draw(4)) {
        case 0:
          e.before[at + draw(2)].push_back(make.fresh(&base[at]));
          break;
        case 1:
          if (distinct[at] && e.slot[at] == side_edit::fate::kept) {
            e.slot[at] = side_edit::fate::deleted;
            break;
          }
          // A blank glyph deleted from its run, which of them not being known: on one side
          // of a run only, since two such deletions are no known merge.
          if (!distinct[at] && e.slot[at] == side_edit::fate::kept && draw(2) == 0 &&
              !deletes_alike_in(sides[0], at)) {
            e.slot[at] = side_edit::fate::deleted;
            e.alike[at] = true;
            break;
          }
          [[fallthrough]];
        default:
          if (e.slot[at] == side_edit::fate::kept) {
            e.slot[at] = side_edit::fate::changed;
            e.now[at] = make.changed(base[at], at > 0 ? &base[at - 1] : nullptr);
          }
      }
    }
    // A side that deletes a blank glyph and inserts another could as well have drawn the
    // blank glyph, as the merge reads it: such deletions are not made.
    const bool inserts = std::any_of(e.before.begin(), e.before.end(),
                                     [](const std::vector<rows>& g) { return !g.empty(); });
    for (std::size_t i = 0; i < size && inserts; ++i) {
      if (!e.alike[i]) continue;
      e.alike[i] = false;
      e.slot[i] = side_edit::fate::kept;
    }
  }
  // The truth, slot by slot.
  merge_case c;
  c.base = packed(base, make.height);
  c.ours = packed(applied(base, sides[0]), make.height);
  c.theirs = packed(applied(base, sides[1]), make.height);
  std::vector<rows> merged;
  using fate = side_edit::fate;
  const side_edit& o = sides[0];
  const side_edit& t = sides[1];
  for (std::size_t i = 0; i <= size && !c.conflict; ++i) {
    if (!o.before[i].empty() && !t.before[i].empty()) {
      c.conflict = true;  // inserted glyphs are all distinct
      break;
    }
    const auto& inserted = o.before[i].empty() ? t.before[i] : o.before[i];
    merged.insert(merged.end(), inserted.begin(), inserted.end());
    if (i == size) break;
    const fate a = o.slot[i], b = t.slot[i];
    if (a == fate::kept && b == fate::kept) {
      merged.push_back(base[i]);
    } else if (a == fate::deleted || b == fate::deleted) {
      // A deletion on both sides is one deletion; against a change it is a conflict.
      if (a == fate::changed || b == fate::changed) c.conflict = true;
    } else if (a == fate::kept || b == fate::kept) {
      merged.push_back(a == fate::kept ? t.now[i] : o.now[i]);
    } else {
      rows g = base[i];
      for (std::size_t r = 0; r < make.height; ++r) {
        const std::uint8_t was = base[i][r], x = o.now[i][r], y = t.now[i][r];
        if (x != was && y != was && x != y) c.conflict = true;
        g[r] = x != was ? x : y;
      }
      merged.push_back(g);
    }
  }
  // Where one side deleted a blank glyph of a run, the other side's change inside that run
  // (to a glyph of it, or an insertion between two of them) may be to the glyph deleted, or
  // next to it: the true merge is not known, which only a conflict says.
  for (std::size_t x = 0; x < 2 && !c.conflict; ++x) {
    const side_edit& deleting = sides[x];
    const side_edit& other = sides[1 - x];
    for (std::size_t i = 0; i < size && !c.conflict; ++i) {
      if (!deleting.alike[i]) continue;
      for (std::size_t k = run[i]; k < size && run[k] == run[i]; ++k) {
        if (other.slot[k] != fate::kept || (k > run[i] && !other.before[k].empty())) {
          c.conflict = true;
        }
      }
    }
  }
  if (!c.conflict) c.merged = packed(merged, make.height);
  return c;
}

}  // namespace reference
