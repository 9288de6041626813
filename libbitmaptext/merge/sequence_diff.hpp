// SPDX-License-Identifier: MIT
// The shortest edit that turns one sequence into another, as a list of hunks. Elements are
// numbers that stand for their contents (equal numbers, equal contents), counted from 0 as
// contents are met, so that they can index a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bitmaptext {

// The base elements [base_begin, base_end) are replaced by the side's [side_begin, side_end).
// Either range may be empty; between two hunks lies at least one element kept by both.
struct hunk {
  std::size_t base_begin = 0;
  std::size_t base_end = 0;
  std::size_t side_begin = 0;
  std::size_t side_end = 0;
  bool operator==(const hunk&) const = default;
};

// A shortest edit, as its hunks in order. Where the two sequences are as long as each other
// and replacing elements in place is a shortest edit, that is the one: among many elements
// alike (rows of a glyph, blank glyphs), an element changed in place then stays where it was
// instead of passing for one deleted here and one inserted there.
//
// Otherwise Myers' difference, in linear space. The common ends are set aside first, then the
// elements that the other sequence's middle lacks, which are changes whatever the alignment:
// that leaves the search only the elements that can match, and makes two sequences with
// little in common cheap.
std::vector<hunk> diff_sequences(std::span<const std::uint32_t> base,
                                 std::span<const std::uint32_t> side);

}  // namespace bitmaptext
