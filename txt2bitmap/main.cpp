// txt2bitmap: a text picture on standard input, its packed bitmap stream on standard output.
#include <unistd.h>

#include <cstdio>

#include "conversion.hpp"

int main() {
  const bitmaptext::conversion_result result = bitmaptext::encode_text(STDIN_FILENO, STDOUT_FILENO);
  if (result.ok()) return 0;
  std::fprintf(stderr, "txt2bitmap: %s\n", result.error.c_str());
  return 1;
}
