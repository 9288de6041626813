// SPDX-License-Identifier: MIT
#include "merge/picture_merge.hpp"

#include <algorithm>
#include <array>

#include "conversion/buffer_sizes.hpp"

namespace bitmaptext {

// Indexes all three files, makes one plan from them, and lets the plan's conflicts alone decide
// whether packed bytes or text is written.
merge_result merge_picture_files(const merge_input& base, const merge_input& ours,
                                 const merge_input& theirs, const merge_labels& labels, int out_fd,
                                 const io_options& options, conflict_style style) {
  // The order must match the values of merge_side, since a side cast to a number picks its index
  // below.
  const std::array<const merge_input*, 3> inputs{&base, &ours, &theirs};
  std::array<picture_index, 3> indexes;
  for (std::size_t s = 0; s < 3; ++s)
    indexes[s] = index_pictures(inputs[s]->bytes, inputs[s]->size);
  merge_result result;
  for (const merge_side side : {merge_side::ours, merge_side::theirs, merge_side::base}) {
    const picture_index& index = indexes[static_cast<std::size_t>(side)];
    if (!index.end.whole()) {
      result.what = merge_result::outcome::not_pictures;
      result.side = side;
      result.end = index.end;
      return result;
    }
  }
  merge_files files;
  // In packed bytes and over all three files, since conflict text may need a row from any of them.
  std::size_t widest = 0;
  for (std::size_t s = 0; s < 3; ++s) {
    files[s] = {inputs[s]->bytes, indexes[s].pictures};
    for (const picture_place& p : indexes[s].pictures) {
      widest = std::max<std::size_t>(widest, p.header.row_bytes());
    }
  }
  const merge_plan plan = plan_merge(files, style);
  result.conflicts = plan.conflicts;
  const bool clean = result.conflicts.empty();
  // Zero means no size was asked for, so each branch puts in its default. Conflict text also
  // raises a smaller request to its longest line: rows of 2 bytes need 8 * 2 + 1 = 17 characters,
  // newline included.
  std::size_t capacity = options.write;
  if (clean) {
    capacity = capacity ? capacity : encode_write_size;
  } else {
    // A row line, or a header line, goes in at once.
    capacity = std::max({capacity ? capacity : decode_write_size, 8 * widest + 1, max_header_line});
  }
  output_stream out(out_fd, capacity, options.write_call);
  if (clean) {
    write_packed(plan, files, out);
  } else {
    write_text(plan, files, labels, out);
  }
  // The conflicts are already filled in here, so after a failed write only the outcome tells that
  // the output is incomplete.
  if (!out.flush()) {
    result.what = merge_result::outcome::cannot_write;
    result.failed = failure::write(out.error());
    return result;
  }
  result.what = clean ? merge_result::outcome::merged : merge_result::outcome::conflicts;
  return result;
}

}  // namespace bitmaptext
