// SPDX-License-Identifier: MIT
// A file of pictures as C source for programs that draw them, such as firmware for small
// displays: every picture's bytes in one array, in a display controller's byte layout, with
// the picture's rows drawn beside them. Before them, behind an include guard, the layout's
// name and the count as macros, the declarations, and what a program needs to find a
// picture: where all pictures share one header, its rows, bytes a row, width and bytes a
// picture as macros (picture i starts at i times its bytes); otherwise a table of where each
// picture starts and which of the file's distinct headers it has, in fields no wider than
// their largest value needs. The header words are kept once each, so that reader.hpp gives
// back the exact file. With `header`, only the guarded declarations are written: a header
// that any number of files include, any number of times.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/conversion.hpp"
#include "conversion/picture_index.hpp"
#include "pixels/layouts.hpp"

namespace bitmaptext {

// Whether `name` can start the source's identifiers: a C identifier.
bool is_c_identifier(std::string_view name);
// A file's name made a C identifier: its last component, every other character than a
// letter, a digit or '_' made '_', and "pictures_" before a leading digit.
std::string c_identifier_from(std::string_view file_name);
// Whether words can stand before every array's name and be read back: printable characters,
// no ';', '=', '{', '}', '#' or '\', no comment, and strings closed.
bool is_c_attribute(std::string_view words);
// Whether a header can follow #include: "<name>" or "\"name\"", printable, on one line.
bool is_c_header_name(std::string_view header);

struct c_source_options {
  byte_layout layout = byte_layout::rows;
  std::string_view name = "pictures";          // a C identifier: the names are NAME_bytes and so on
  bool header = false;                         // the declarations alone
  std::string_view attribute;                  // before every array's name, when not empty
  std::span<const std::string_view> includes;  // headers to #include, with their <> or ""
  std::uint64_t width = 0;  // every picture's pixels a row, 1 to 8 x row bytes; 0: 8 x row bytes
  io_options io{};          // the read and write sizes, and write(2)
  // A file that holds pictures in a form of its own (a font): true, with its pictures as a
  // file of pictures and the pixel width they all have (0 where they differ), or the failure
  // that refuses it; false for a file of pictures. Null: every file is a file of pictures.
  std::function<bool(const std::uint8_t* file, std::size_t size, std::string& pictures,
                     std::uint64_t& width, failure& refused)>
      pictures_of{};
};

// What kept a file from being written as source; nothing is written then.
struct c_source_written {
  enum class problem {
    none,
    not_pictures,          // end: where the pictures stop
    narrower_than_width,   // picture (from 0) has row_bytes bytes a row, too few for the width
    pixel_right_of_width,  // picture (from 0) sets a pixel right of the width in `row`
  };
  failure failed;  // a failed read or write
  problem what = problem::none;
  picture_end end;
  std::uint64_t picture = 0, row_bytes = 0, row = 0;
};

// Reads a file of pictures from in_fd, whole, checks it, and writes its C source to out_fd.
c_source_written write_c_source(int in_fd, int out_fd, const c_source_options& options);

}  // namespace bitmaptext
