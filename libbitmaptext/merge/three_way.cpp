// SPDX-License-Identifier: MIT
#include "merge/three_way.hpp"

#include <algorithm>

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

// Whether a change to base [h.base_begin, h.base_end) meets the stretch [begin, end) that
// the changes gathered so far replace.
bool meets(const hunk& h, std::size_t begin, std::size_t end) {
  const bool overlap = h.base_begin < end && begin < h.base_end;
  const bool same_insertion = h.base_begin == h.base_end && begin == end && h.base_begin == begin;
  return overlap || same_insertion;
}

// Insertions sort before changes that start at the same place, since they come first.
bool comes_first(const hunk& a, const hunk& b) {
  return a.base_begin < b.base_begin || (a.base_begin == b.base_begin && a.base_end <= b.base_end);
}

}  // namespace

std::vector<merge_chunk> merge_sequences(std::span<const std::uint32_t> base,
                                         std::span<const std::uint32_t> ours,
                                         std::span<const std::uint32_t> theirs) {
  side_hunks o{diff_sequences(base, ours)}, t{diff_sequences(base, theirs)};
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
    chunk.base_end = first.base_end;
    chunk.ours_begin = o.at(chunk.base_begin);
    chunk.theirs_begin = t.at(chunk.base_begin);
    bool ours_changed = false, theirs_changed = false;
    (ours_first ? o : t).consume();
    (ours_first ? ours_changed : theirs_changed) = true;
    // Gather every change that meets the stretch, which may grow with each.
    for (;;) {
      if (!o.done() && meets(o.peek(), chunk.base_begin, chunk.base_end)) {
        chunk.base_end = std::max(chunk.base_end, o.peek().base_end);
        o.consume();
        ours_changed = true;
      } else if (!t.done() && meets(t.peek(), chunk.base_begin, chunk.base_end)) {
        chunk.base_end = std::max(chunk.base_end, t.peek().base_end);
        t.consume();
        theirs_changed = true;
      } else {
        break;
      }
    }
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

}  // namespace bitmaptext
