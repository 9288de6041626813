// SPDX-License-Identifier: MIT
// The two conversions, each over a pair of file descriptors, as the programs run them.
#pragma once

#include <cstddef>
#include <string>

#include "io.hpp"

namespace bitmaptext {

struct conversion_result {
  // Empty when the conversion succeeded; otherwise what went wrong, in lower case, for a
  // one-line diagnostic after the program's name.
  std::string error;
  bool ok() const { return error.empty(); }
};

// What tests change about a conversion's input and output; the defaults are the programs'.
struct io_options {
  // How much each read asks for and how much output is gathered before a write; zero picks
  // the conversion's own size. Small sizes put buffer ends everywhere.
  std::size_t read = 0;
  std::size_t write = 0;
  // In place of write(2) and close(2) of the output, to make it fail part-way or at its
  // close; null for the system's own.
  write_function write_call = nullptr;
  int (*close_call)(int fd) = nullptr;
  // In place of the call that grows pipes, to make it refuse; null for fcntl(2).
  pipe_resize_function pipe_resize = nullptr;
};

// Reads a packed bitmap stream and writes its text picture. Reads nothing past the last
// announced row.
conversion_result decode_bitmap(int in_fd, int out_fd, const io_options& options = {});

// Reads a text picture and writes its packed bitmap stream. Consumes nothing past the last
// row line it uses when the input can seek: its offset is left just after that line. A pipe
// cannot be given back what was read ahead.
conversion_result encode_text(int in_fd, int out_fd, const io_options& options = {});

}  // namespace bitmaptext
