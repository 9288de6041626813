// SPDX-License-Identifier: MIT
// bitmap2txt: a packed bitmap stream on standard input, its text picture on standard output.
#include <unistd.h>

#include "frame/program.hpp"

int main() {
  return bitmaptext::run_filter("bitmap2txt", bitmaptext::decode_bitmap, STDIN_FILENO,
                                STDOUT_FILENO);
}
