// SPDX-License-Identifier: MIT
// The programs' diagnostics: one line on standard error, "name: what went wrong".
#pragma once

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

}  // namespace bitmaptext
