// SPDX-License-Identifier: MIT
// The programs' diagnostics: one line on standard error, "name: what went wrong".
#pragma once

namespace bitmaptext {

// The name that diagnostics start with, from now on; memory that runs out is reported under
// it too, so a program names itself first.
void name_program(const char* name);

// Writes "name: message" and a newline to standard error in a single write, retried and
// waited for as output is; allocates nothing.
void report(const char* message);

}  // namespace bitmaptext
