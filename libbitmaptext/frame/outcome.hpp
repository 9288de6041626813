// SPDX-License-Identifier: MIT
// What a program or a verb ends with: its exit status, and the lines it has to say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/conversion.hpp"

namespace bitmaptext {

// The exit statuses. The filters end with `refused` for any failure.
namespace exit_status {
inline constexpr int converted = 0;
// The file is not wholly pictures, the text or source is refused, or a merge conflicts.
inline constexpr int refused = 1;
// A usage error, a file that cannot be opened or read, a write that failed, or input that is
// its own output.
inline constexpr int trouble = 2;
// A text of pictures that holds the markers of a merge that conflicted.
inline constexpr int conflict_markers = 3;
}  // namespace exit_status

// One line that a run has to say, beyond a failed read or write, which the frame words.
struct diagnostic {
  enum class subject {
    none,   // "program: words"
    input,  // about the input: its file's name, or standard input's
    named,  // about `name`
  };
  subject about = subject::none;
  std::string name;
  // A place in that file, from 1; 0 for none. With a line, the diagnostic reads
  // "FILE:LINE:COLUMN: words" (standard input as <stdin>), which editors jump to.
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::string words;
};

// What a run of a conversion or a verb did.
struct outcome {
  // A failed read or write, or a filter's refusal: the frame words it.
  failure failed;
  // What the run said it refused, and the status that ends with.
  std::vector<diagnostic> said;
  int status = exit_status::converted;
  // Bytes read ahead past the last one used: given back to an input that can seek.
  std::uint64_t unread = 0;
};

// Who runs in the frame.
struct program {
  const char* name;
  // bitmaptext's verbs say which file a read failed on; the filters read standard input
  // alone, and word every failure as describe() does.
  bool names_input = false;
  // The status of a failed read or write.
  int trouble = exit_status::refused;
};

}  // namespace bitmaptext
