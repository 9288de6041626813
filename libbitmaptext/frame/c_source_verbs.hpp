// SPDX-License-Identifier: MIT
// bitmaptext's verbs for C source: carray writes a file of pictures as C arrays, uncarray
// reads such a source back into the file. The frame around each: its options, the words of
// every diagnostic, and the exit status; the converter's frame opens the input and applies
// the same-file rule first.
#pragma once

#include <string>
#include <string_view>

#include "frame/program.hpp"

namespace bitmaptext {

struct c_source_command {
  enum class verb { none, carray, uncarray };
  verb what = verb::none;
  std::string_view layout;  // --layout=NAME as given; empty when absent
  std::string_view name;    // --name=IDENT as given, for carray; empty when absent
};

// The verb named, or verb::none.
c_source_command::verb c_source_verb(std::string_view word);
// Takes an option of the verb; false when it is none of its options.
bool take_c_source_option(std::string_view argument, c_source_command& command);

// Runs the command from in_fd, the input named `input_name` in diagnostics (`file` is its
// path, or null for standard input), to out_fd; the exit status.
int run_c_source(const c_source_command& command, const char* file, const std::string& input_name,
                 int in_fd, int out_fd, const frame_options& options);

}  // namespace bitmaptext
