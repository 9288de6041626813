// SPDX-License-Identifier: MIT
// The whole-file converter's main, for files of many pictures (a font):
//   bitmaptext show [--rest=hex] [FILE]   every picture of FILE as text
//   bitmaptext pack [--strict] [FILE]     a text of pictures packed back
//   bitmaptext carray [--layout=NAME] [--name=IDENT] [FILE]   FILE as C source
//   bitmaptext uncarray [--layout=NAME] [FILE]   such a source back as the file
//   bitmaptext merge [--] BASE OURS THEIRS [NAME]   git's merge driver: OURS replaced by
//                                         the merge, packed, or its text with conflict markers
//   bitmaptext --help | --version         anywhere before "--"
// FILE is standard input when it is absent or "-". Exit status: 0 when the whole file was
// converted, or merged; 1 when it is not wholly pictures, or the text is refused, or the
// merge conflicts; 2 for a usage error or a file that cannot be read or written.
#pragma once

#include "frame/program.hpp"

namespace bitmaptext {

int run_file_converter(int argc, const char* const* argv, int in_fd, int out_fd,
                       const frame_options& options = {});

}  // namespace bitmaptext
