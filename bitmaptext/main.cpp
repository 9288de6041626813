// SPDX-License-Identifier: MIT
// bitmaptext: whole files of pictures, such as fonts, shown as text and packed back.
#include <unistd.h>

#include "frame/file_converter.hpp"

int main(int argc, char** argv) {
  return bitmaptext::run_file_converter(argc, argv, STDIN_FILENO, STDOUT_FILENO);
}
