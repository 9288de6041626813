// SPDX-License-Identifier: MIT
// A file of pictures as C source for programs that draw them, such as firmware for small
// displays: every picture's bytes in one array, in a display controller's byte layout, with
// the picture's rows drawn beside them; before them, the layout's name, the count, and a
// table of the pictures (rows, bytes a row, where their bytes start, and their eight header
// words).
// c_source_read.hpp reads it back into the same file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion.hpp"
#include "conversion/picture_index.hpp"
#include "format/byte_layout.hpp"

namespace bitmaptext {

// Whether `name` can start the source's identifiers: a C identifier.
bool is_c_identifier(std::string_view name);
// A file's name made a C identifier: its last component, every other character than a
// letter, a digit or '_' made '_', and "pictures_" before a leading digit.
std::string c_identifier_from(std::string_view file_name);

struct c_source_options {
  byte_layout layout = byte_layout::rows;
  std::string_view name = "pictures";  // a C identifier: the names are NAME_bytes and so on
  io_options io{};                     // the read and write sizes, and write(2)
};

struct c_source_written {
  failure failed;     // a failed read or write
  bool whole = true;  // the input was pictures to its end
  picture_end end;    // where the pictures stop, when it was not
};

// Reads a file of pictures from in_fd, whole, and writes its C source to out_fd. When the
// input stops being pictures, the source holds the complete pictures before that place, and
// is complete C.
c_source_written write_c_source(int in_fd, int out_fd, const c_source_options& options);

}  // namespace bitmaptext
