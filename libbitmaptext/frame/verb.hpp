// SPDX-License-Identifier: MIT
// A verb of bitmaptext as its table row holds it: its name, its options and operands, what
// --help says of it, and the function that runs it inside the frame.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/program.hpp"

namespace bitmaptext {

struct verb_option {
  // "--strict"; or "--layout=" for an option that takes a value, which `value` names in the
  // usage ("NAME").
  std::string_view spelling;
  const char* value = nullptr;
  // What --help says of it; a newline goes on under the same column.
  const char* help = "";
};

// A verb's arguments as the command line gave them.
struct verb_call {
  // The file read: null for standard input. A verb that takes its operands as they are
  // (merge) reads no input of the frame's.
  const char* file = nullptr;
  std::vector<const char*> operands;
  std::vector<std::pair<std::string_view, std::string_view>> given;  // spelling, value

  // The option's value as given ("" for one that takes none), or nothing when it is absent.
  std::optional<std::string_view> option(std::string_view spelling) const {
    for (const auto& [name, value] : given) {
      if (name == spelling) return value;
    }
    return std::nullopt;
  }
};

// Runs the verb from in_fd (the call's file, opened, or standard input) to out_fd; its
// outcome, which the frame says and ends with.
using verb_run = outcome (*)(const verb_call& call, int in_fd, int out_fd,
                             const frame_options& options);

struct verb {
  std::string_view name;
  const char* help;  // what it does, for --help
  std::span<const verb_option> options;
  // The operands after the options: "[FILE]", one input file or standard input; or another
  // form, taken as it stands after an optional "--", `fewest` to `most` of them.
  const char* operands = "[FILE]";
  std::size_t fewest = 0, most = 1;
  verb_run run = nullptr;

  // A verb of one input reads it through the frame, and writes standard output; the others
  // (merge) work on files of their own.
  bool reads_input() const { return std::string_view(operands) == "[FILE]"; }
};

}  // namespace bitmaptext
