// SPDX-License-Identifier: MIT
// The edit that turns one sequence into another, as a list of hunks, where the alignment is
// certain. Elements are numbers that stand for their contents (equal numbers, equal
// contents), counted from 0 as contents are met, so that they can index a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bitmaptext {

// The base elements [base_begin, base_end) are replaced by the side's [side_begin, side_end).
// Either range may be empty. In place: as many elements on each side, each base element
// changed into the side element in its place.
struct hunk {
  std::size_t base_begin = 0;
  std::size_t base_end = 0;
  std::size_t side_begin = 0;
  std::size_t side_end = 0;
  bool in_place = false;
  bool operator==(const hunk&) const = default;
};

// What an alignment costs, as a text diff counts its lines: by default each element is a
// line, deleted or inserted for 1, and unequal elements are never one element changed.
class alignment_costs {
 public:
  alignment_costs() = default;
  alignment_costs(const alignment_costs&) = default;
  alignment_costs& operator=(const alignment_costs&) = default;
  virtual ~alignment_costs() = default;
  virtual std::uint32_t deleted(std::size_t /*base*/) const { return 1; }
  virtual std::uint32_t inserted(std::size_t /*side*/) const { return 1; }
  // Unequal elements taken as one element changed in place, for less than deleting one and
  // inserting the other; 0 where they cannot be.
  virtual std::uint32_t changed(std::size_t /*base*/, std::size_t /*side*/) const { return 0; }
};

// The hunks of a cheapest alignment, in order, where every cheapest alignment agrees: where
// cheapest alignments differ (an element deleted from a run of alike ones, say), the hunk
// covers all the places they differ, elements kept included, so that the other side of a
// merge cannot mistake one for another.
//
// Elements that occur once in each sequence anchor the alignment first, as the longest run of
// them in the same order; between anchors, the cheapest alignments are searched in a band
// around the diagonal that is widened until no alignment outside it can be as cheap. A
// stretch too large to search is one hunk.
std::vector<hunk> diff_sequences(std::span<const std::uint32_t> base,
                                 std::span<const std::uint32_t> side,
                                 const alignment_costs& costs = {});

}  // namespace bitmaptext
