// SPDX-License-Identifier: MIT
// The merge of three files of pictures, as a list of pieces of the result: runs of whole
// pictures, parts of a picture (its header line and rows), and the conflict markers between
// the two sides of a conflict. The same plan is written as packed bytes when it is clean and
// as text when it holds a conflict.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion/picture_index.hpp"

namespace bitmaptext {

enum class merge_side : std::uint8_t { base, ours, theirs };

// One side's file and where its pictures lie.
struct picture_file {
  const std::uint8_t* bytes = nullptr;
  std::span<const picture_place> pictures;
};
using merge_files = std::array<picture_file, 3>;  // by merge_side

// A picture's elements are the lines of its text: element 0 its header line, element 1 + i
// its row i.
struct merge_piece {
  enum class kind : std::uint8_t {
    pictures,
    elements,
    ours_marker,
    base_marker,
    separator,
    theirs_marker
  };
  kind what = kind::pictures;
  merge_side side = merge_side::ours;
  std::size_t picture = 0;  // the first, by its place in its side's file, from 0
  std::size_t first = 0;    // elements: the first element
  std::size_t count = 0;    // how many pictures or elements
};

// A picture that both sides changed differently, or a run of pictures that conflicts as a
// whole; its number, from 1, counts the pictures before it in the text left for resolving.
struct picture_conflict {
  std::uint64_t first_picture = 0;
  std::uint64_t last_picture = 0;  // the same, unless a run of our pictures conflicts
  std::uint64_t line = 0;          // the line of its first conflict marker, from 1
  bool operator==(const picture_conflict&) const = default;
};

struct merge_plan {
  std::vector<merge_piece> pieces;
  std::vector<picture_conflict> conflicts;  // none when the merge is clean
};

// git's merge.conflictStyle: diff3 shows the base's part of a conflict between ours and
// theirs; zdiff3 does too, and takes the lines that both sides hold at either end out of the
// conflict, as merge does.
enum class conflict_style : std::uint8_t { merge, diff3, zdiff3 };

// Aligns the pictures of each side against the base's, then the rows of each picture that
// both sides changed; see docs/merge.md.
merge_plan plan_merge(const merge_files& files, conflict_style style = conflict_style::merge);

}  // namespace bitmaptext
