// SPDX-License-Identifier: MIT
// bitmaptext's main, for files of many pictures (a font): the table of its verbs, the
// arguments read by it, and each verb run in the frame. Its usage:
//   bitmaptext show [--rest=hex] [FILE]   every picture of FILE as text
//   bitmaptext pack [--strict] [FILE]     a text of pictures packed back
//   bitmaptext carray [--layout=NAME] [--name=IDENT] [FILE]   FILE as C source
//   bitmaptext uncarray [--layout=NAME] [FILE]   such a source back as the file
//   bitmaptext merge [--] BASE OURS THEIRS [NAME]   git's merge driver: OURS replaced by
//                                         the merge, packed, or its text with conflict markers
//   bitmaptext --help | --version         anywhere before "--"
// FILE is standard input when it is absent or "-". The exit statuses are in
// frame/outcome.hpp.
#pragma once

#include "frame/program.hpp"

namespace bitmaptext {

int run_file_converter(int argc, const char* const* argv, int in_fd, int out_fd,
                       const frame_options& options = {});

}  // namespace bitmaptext
