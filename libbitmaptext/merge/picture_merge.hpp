// SPDX-License-Identifier: MIT
// The three-way merge of files of pictures, as git's merge driver runs it: the pictures of
// each side aligned against the base's, and the rows of a picture that both sides changed
// aligned in turn, as a three-way merge of their texts would align their lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/conversion.hpp"
#include "merge/merge_output.hpp"
#include "merge/merge_plan.hpp"

namespace bitmaptext {

struct merge_input {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

struct merge_result {
  enum class outcome {
    merged,        // the packed result was written
    conflicts,     // the text with conflict markers was written
    not_pictures,  // a side is not wholly pictures; nothing was written
    cannot_write,  // a write failed part-way
  };
  outcome what = outcome::merged;
  std::vector<picture_conflict> conflicts;  // in order
  merge_side side = merge_side::ours;       // not_pictures: the first side found so
  picture_end end;                          // not_pictures: where that side stops
  failure failed;                           // cannot_write
};

// Merges, and writes the result to out_fd: packed when it is clean, else as text. Nothing is
// written unless all three are wholly pictures (ours is looked at first, then theirs, then
// the base). The output is flushed, not closed.
merge_result merge_picture_files(const merge_input& base, const merge_input& ours,
                                 const merge_input& theirs, const merge_labels& labels, int out_fd,
                                 const io_options& options = {},
                                 conflict_style style = conflict_style::merge);

}  // namespace bitmaptext
