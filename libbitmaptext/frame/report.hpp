// SPDX-License-Identifier: MIT
// The programs' diagnostics: one line on standard error each, "name: what went wrong", or
// "FILE:LINE:COLUMN: what went wrong" for a place in a file; and the words of every failure
// that the frame says itself.
#pragma once

#include <string>

#include "conversion/conversion.hpp"
#include "frame/outcome.hpp"

namespace bitmaptext {

// The name that diagnostics start with, from now on, and the status a failure ends the
// program with; memory that runs out is reported under these too, so a program names itself
// first.
void name_program(const char* name, int failure_status = 1);

// Writes "name: message" and a newline to standard error in a single write, retried and
// waited for as output is; allocates nothing.
void report(const char* message);

// Says "name: memory exhausted", allocating nothing, and ends the program with its failure
// status.
[[noreturn]] void exit_memory_exhausted();

// The words of a conversion's failure, as the programs' diagnostics say them after "name: ".
std::string describe(const failure& failed);

// Says what a run ended with, and gives its exit status: a failed read or write first, then
// a close of the output that failed, then the lines the run said. `input_file` is the file
// the run read, null for standard input.
int say(const program& who, const char* input_file, const outcome& done, const failure& closing);

}  // namespace bitmaptext
