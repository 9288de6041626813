// SPDX-License-Identifier: MIT
// The three-way merge of sequences: each side's changes to their common base, found as its
// hunks against the base, taken where only one side changed, and set side by side as a
// conflict where both sides changed the same elements differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "merge/sequence_diff.hpp"

namespace bitmaptext {

// A stretch of the base and what each side holds in its place.
struct merge_chunk {
  enum class kind {
    unchanged,  // all three hold the same elements
    ours,       // only ours changed it: ours holds the result
    theirs,     // only theirs changed it
    both_same,  // both changed it alike
    conflict,   // both changed it, differently
  };
  kind what = kind::unchanged;
  std::size_t base_begin = 0, base_end = 0;
  std::size_t ours_begin = 0, ours_end = 0;
  std::size_t theirs_begin = 0, theirs_end = 0;
  bool in_place = false;  // every change in it is in place on both sides
  bool operator==(const merge_chunk&) const = default;
};

// The chunks of the merge, in order, covering all three sequences. Two changes conflict
// when the base elements they replace overlap, when both insert at the same place, or when
// one inserts inside what the other replaces. Changes that only touch (one side's ends
// where the other's begins) do not: each keeps its own base elements, so the order of the
// result is plain.
std::vector<merge_chunk> merge_sequences(std::span<const std::uint32_t> base,
                                         std::span<const std::uint32_t> ours,
                                         std::span<const std::uint32_t> theirs,
                                         std::vector<hunk> ours_hunks,
                                         std::vector<hunk> theirs_hunks);

// The same, each side's hunks found with the given costs.
std::vector<merge_chunk> merge_sequences(std::span<const std::uint32_t> base,
                                         std::span<const std::uint32_t> ours,
                                         std::span<const std::uint32_t> theirs,
                                         const alignment_costs& costs = {});

}  // namespace bitmaptext
