// The two conversions, each over a pair of file descriptors, as the programs run them.
#pragma once

#include <cstddef>
#include <string>

namespace bitmaptext {

struct conversion_result {
  // Empty when the conversion succeeded; otherwise what went wrong, in lower case, for a
  // one-line diagnostic after the program's name.
  std::string error;
  bool ok() const { return error.empty(); }
};

// How much each read asks for and how much output is gathered before a write; zero picks the
// conversion's own size. Only tests want anything else, to put buffer ends everywhere.
struct io_sizes {
  std::size_t read = 0;
  std::size_t write = 0;
};

// Reads a packed bitmap stream and writes its text picture. Reads nothing past the last
// announced row.
conversion_result decode_bitmap(int in_fd, int out_fd, io_sizes sizes = {});

// Reads a text picture and writes its packed bitmap stream. Consumes nothing past the last
// row line it uses; on a regular file the offset is left just after it.
conversion_result encode_text(int in_fd, int out_fd, io_sizes sizes = {});

}  // namespace bitmaptext
