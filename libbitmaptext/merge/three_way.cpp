// SPDX-License-Identifier: MIT
#include "merge/three_way.hpp"

#include <algorithm>
#include <utility>

#include "merge/sequence_diff.hpp"

namespace bitmaptext {
namespace {

// One side's hunks, consumed in order, and where its elements stand against the base's.
struct side_hunks {
  std::vector<hunk> hunks;
  std::size_t next = 0;
  std::ptrdiff_t shift = 0;  // side position less base position, after the hunks consumed

  bool done() const { return next == hunks.size(); }
  const hunk& peek() const { return hunks[next]; }
  std::size_t at(std::size_t base_position) const {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(base_position) + shift);
  }
  void consume() {
    const hunk& h = hunks[next++];
    shift += static_cast<std::ptrdiff_t>(h.side_end - h.side_begin) -
             static_cast<std::ptrdiff_t>(h.base_end - h.base_begin);
  }
};

// A change that replaces base elements by others, not in place: which of its elements were
// deleted and which inserted is not known, and so neither is whether an insertion of the other
// side at its edge goes before or after them.
bool loose(const hunk& h) {
  return !h.in_place && h.base_begin < h.base_end && h.side_begin < h.side_end;
}
bool insertion(const hunk& h) {
  return h.base_begin == h.base_end;
}
// It puts elements of its side at its edges, that are no base element changed in place.
bool inserts(const hunk& h) {
  return !h.in_place && h.side_begin < h.side_end;
}

// What the changes gathered into a chunk so far replace, and whether any is loose or inserts.
struct gathered {
  std::size_t begin, end;
  bool loose, inserts;
};

// Whether a change meets the changes gathered so far: where the base elements they replace
// overlap, where both insert at one place, where one inserts inside what the other replaces,
// or where one inserts at the edge of a loose change (which may insert there too).
bool meets(const hunk& h, const gathered& g) {
  const bool overlap = h.base_begin < g.end && g.begin < h.base_end;
  const bool same_insertion = insertion(h) && g.begin == g.end && h.base_begin == g.begin;
  const bool touch = h.base_begin == g.end || h.base_end == g.begin;
  return overlap || same_insertion ||
         (touch && ((g.loose && inserts(h)) || (g.inserts && loose(h))));
}

// Insertions sort before changes that start at the same place, since they come first.
bool comes_first(const hunk& a, const hunk& b) {
  return a.base_begin < b.base_begin || (a.base_begin == b.base_begin && a.base_end <= b.base_end);
}

}  // namespace

std::vector<merge_chunk> merge_sequences(std::span<const std::uint32_t> base,
                                         std::span<const std::uint32_t> ours,
                                         std::span<const std::uint32_t> theirs,
                                         std::vector<hunk> ours_hunks,
                                         std::vector<hunk> theirs_hunks) {
  side_hunks o{std::move(ours_hunks)}, t{std::move(theirs_hunks)};
  std::vector<merge_chunk> chunks;
  std::size_t position = 0;  // in the base, up to where chunks cover it
  const auto unchanged_to = [&](std::size_t end) {
    if (position < end) {
      chunks.push_back({merge_chunk::kind::unchanged, position, end, o.at(position), o.at(end),
                        t.at(position), t.at(end)});
    }
    position = end;
  };
  while (!o.done() || !t.done()) {
    const bool ours_first = t.done() || (!o.done() && comes_first(o.peek(), t.peek()));
    const hunk& first = ours_first ? o.peek() : t.peek();
    unchanged_to(first.base_begin);
    merge_chunk chunk;
    chunk.base_begin = first.base_begin;
    chunk.ours_begin = o.at(chunk.base_begin);
    chunk.theirs_begin = t.at(chunk.base_begin);
    chunk.in_place = true;
    gathered g{first.base_begin, first.base_end, false, false};
    bool ours_changed = false, theirs_changed = false;
    const auto gather = [&](side_hunks& side, bool& changed) {
      const hunk& h = side.peek();
      g.end = std::max(g.end, h.base_end);
      g.loose = g.loose || loose(h);
      g.inserts = g.inserts || inserts(h);
      chunk.in_place = chunk.in_place && h.in_place;
      side.consume();
      changed = true;
    };
    if (ours_first) {
      gather(o, ours_changed);
    } else {
      gather(t, theirs_changed);
    }
    // Gather every change that meets the stretch, which may grow with each.
    for (;;) {
      if (!o.done() && meets(o.peek(), g)) {
        gather(o, ours_changed);
      } else if (!t.done() && meets(t.peek(), g)) {
        gather(t, theirs_changed);
      } else {
        break;
      }
    }
    chunk.base_end = g.end;
    chunk.ours_end = o.at(chunk.base_end);
    chunk.theirs_end = t.at(chunk.base_end);
    if (ours_changed && theirs_changed) {
      const bool alike =
          std::equal(ours.begin() + static_cast<std::ptrdiff_t>(chunk.ours_begin),
                     ours.begin() + static_cast<std::ptrdiff_t>(chunk.ours_end),
                     theirs.begin() + static_cast<std::ptrdiff_t>(chunk.theirs_begin),
                     theirs.begin() + static_cast<std::ptrdiff_t>(chunk.theirs_end));
      chunk.what = alike ? merge_chunk::kind::both_same : merge_chunk::kind::conflict;
    } else {
      chunk.what = ours_changed ? merge_chunk::kind::ours : merge_chunk::kind::theirs;
    }
    chunks.push_back(chunk);
    position = chunk.base_end;
  }
  unchanged_to(base.size());
  return chunks;
}

std::vector<merge_chunk> merge_sequences(std::span<const std::uint32_t> base,
                                         std::span<const std::uint32_t> ours,
                                         std::span<const std::uint32_t> theirs,
                                         const alignment_costs& costs) {
  return merge_sequences(base, ours, theirs, diff_sequences(base, ours, costs),
                         diff_sequences(base, theirs, costs));
}

}  // namespace bitmaptext
