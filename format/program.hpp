// SPDX-License-Identifier: MIT
// What each program's main does around its conversion.
#pragma once

#include "conversion.hpp"

namespace bitmaptext {

using conversion = conversion_result (*)(int in_fd, int out_fd, const io_options& options);

// Runs `convert` from in_fd to out_fd as a filter should: input that is also its output is
// refused before anything is written; the output is closed and the close checked, since some
// file systems report a lost write only there. Whatever failed goes to standard error as one
// line, "name: what went wrong". Returns the exit status. (Memory that runs out is the
// programs' operator new's to report, in memory_exhausted.cpp.)
int run_filter(const char* name, conversion convert, int in_fd, int out_fd,
               const io_options& options = {});

// The name given to run_filter, for diagnostics that cannot pass through it.
const char* program_name();

// True when in_fd and out_fd are one regular file and writing would overwrite input not yet
// read: the output is not appending and its offset lies before the end of the input.
bool input_is_output(int in_fd, int out_fd);

}  // namespace bitmaptext
