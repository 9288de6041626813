// SPDX-License-Identifier: MIT
// A merge plan written out: as packed pictures when it is clean, or as the text of all the
// pictures with git's conflict markers around the lines in conflict.
#pragma once

#include <string_view>

#include "io/io.hpp"
#include "merge/merge_plan.hpp"

namespace bitmaptext {

// What follows "<<<<<<< ", "||||||| " and ">>>>>>> " on the conflict markers, and how long
// the markers are (git's conflict-marker-size).
struct merge_labels {
  std::string_view ours;
  std::string_view theirs;
  std::string_view base = "base";
  std::size_t marker_size = 7;
};

// The plan has no conflict.
void write_packed(const merge_plan& plan, const merge_files& files, output_stream& out);

// Each picture and row as `bitmaptext show` writes it. The buffer holds the widest row line.
void write_text(const merge_plan& plan, const merge_files& files, const merge_labels& labels,
                output_stream& out);

}  // namespace bitmaptext
