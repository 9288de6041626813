// SPDX-License-Identifier: MIT
// txt2bitmap: a text picture on standard input, its packed bitmap stream on standard output.
#include <unistd.h>

#include "frame/program.hpp"

int main() {
  return bitmaptext::run_filter("txt2bitmap", bitmaptext::encode_text, STDIN_FILENO, STDOUT_FILENO);
}
