// bitmap2txt: a packed bitmap stream on standard input, its text picture on standard output.
#include <unistd.h>

#include <cstdio>

#include "conversion.hpp"

int main() {
  const bitmaptext::conversion_result result =
      bitmaptext::decode_bitmap(STDIN_FILENO, STDOUT_FILENO);
  if (result.ok()) return 0;
  std::fprintf(stderr, "bitmap2txt: %s\n", result.error.c_str());
  return 1;
}
