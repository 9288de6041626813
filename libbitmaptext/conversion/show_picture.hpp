// SPDX-License-Identifier: MIT
// One picture as text, as the decoder shows it alone and the whole-file converter shows each
// picture of a file.
#pragma once

#include "conversion/conversion.hpp"
#include "format/bitmap_header.hpp"
#include "io/byte_reader.hpp"
#include "io/io.hpp"

namespace bitmaptext {

// Writes the header line, then a line for each row of the body that follows in `in`, taking
// no more than the body from it (the caller limits what it reads). A body cut short still ends the
// line of the row it cuts, and the failure says how many rows were complete. Rows without bytes
// read nothing: each is an empty line.
failure show_picture(const bitmap_header& header, byte_reader& in, output_stream& out,
                     header_line_writer& header_lines);

}  // namespace bitmaptext
