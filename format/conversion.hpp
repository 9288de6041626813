// The two conversions, each over a pair of file descriptors, as the programs run them.
#pragma once

#include <string>

namespace bitmaptext {

struct conversion_result {
  // Empty when the conversion succeeded; otherwise what went wrong, in lower case, for a
  // one-line diagnostic after the program's name.
  std::string error;
  bool ok() const { return error.empty(); }
};

// Reads a packed bitmap stream and writes its text picture. Reads nothing past the last
// announced row.
conversion_result decode_bitmap(int in_fd, int out_fd);

// Reads a text picture and writes its packed bitmap stream. Consumes nothing past the last
// row line it uses; on a regular file the offset is left just after it.
conversion_result encode_text(int in_fd, int out_fd);

}  // namespace bitmaptext
