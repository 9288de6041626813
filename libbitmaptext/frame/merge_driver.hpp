// SPDX-License-Identifier: MIT
// The process around a merge of three files of pictures, as git runs a merge driver: the
// three files read whole, and the result put in place of ours only once it is complete,
// since git reads that file back when the driver ends.
#pragma once

#include <string>
#include <vector>

#include "fonts/font_files.hpp"
#include "fonts/font_merge_text.hpp"
#include "frame/program.hpp"
#include "frame/verb.hpp"
#include "merge/picture_merge.hpp"

namespace bitmaptext {

struct merge_paths {
  const char* base;
  const char* ours;  // replaced by the result
  const char* theirs;
};

struct merge_run {
  enum class trouble { none, cannot_read, cannot_write, not_regular };  // not_regular: ours
  trouble what = trouble::none;
  const char* file = nullptr;  // the file that could not be read or written
  int error = 0;               // the errno
  merge_result merged;         // when there was no trouble
  // Fonts: three of one kind are merged glyph by glyph, and a conflict leaves the font's
  // text; these are its conflicts. Where they are not, or their merge makes no font, ours is
  // kept, and `kept` says why.
  std::vector<font_conflict> font_conflicts;
  std::string kept;
};

// Merges; ours is replaced (by a file renamed over it) when the merge was written, clean or
// with conflicts, and is left as it is otherwise. Ours that is a link stays a link, and the
// file it leads to is replaced; ours that is not a regular file (a FIFO, a device) is
// refused, not opened, and never replaced.
merge_run run_merge(const merge_paths& paths, const merge_labels& labels,
                    const frame_options& options = {},
                    conflict_style style = conflict_style::merge);

// bitmaptext merge BASE OURS THEIRS [NAME], as git's merge driver, the verb's run function:
// the merge, and all the words of its diagnostics and conflict markers.
outcome merge_verb(const verb_call& call, int in_fd, int out_fd, const frame_options& options);

}  // namespace bitmaptext
