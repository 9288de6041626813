// SPDX-License-Identifier: MIT
// The whole-file converter's main, for files of many pictures (a font):
//   bitmaptext show [--rest=hex] [FILE]   every picture of FILE as text
//   bitmaptext pack [FILE]                a text of pictures packed back
//   bitmaptext carray [--layout=NAME] [--name=IDENT] [FILE]   FILE as C source
//   bitmaptext uncarray [--layout=NAME] [FILE]                such a source back as the file
// FILE is standard input when it is absent or "-". Exit status: 0 when the whole file was
// converted; 1 when it is not wholly pictures, or the text is refused; 2 for a usage error
// or a file that cannot be read or written.
#pragma once

#include <string>

#include "conversion/picture_files.hpp"
#include "frame/program.hpp"

namespace bitmaptext {

// The words that say where a file stops being pictures.
std::string where_pictures_end(const picture_end& end);

int run_file_converter(int argc, const char* const* argv, int in_fd, int out_fd,
                       const frame_options& options = {});

}  // namespace bitmaptext
