// SPDX-License-Identifier: MIT
// The encoder's steps for one picture's text, for whoever reads many pictures from one text:
// the header line, then the stream it announces.
#pragma once

#include <string>

#include "conversion/conversion.hpp"
#include "format/header_scan.hpp"
#include "io/line_reader.hpp"

namespace bitmaptext {

// The widest row a header line may announce, in bytes.
inline constexpr std::size_t max_row_bytes = 65535;

// The header line, scanned; its start is kept for the line buffer, which it fills first.
struct header_line {
  header_scanner scan;
  std::string start;
};

// Reads and checks the header line: whether the body it announces can be written.
failure read_header_line(line_reader& in, header_line& header);

// Writes the stream that a checked header line announces: the header, then its row count
// of rows from the lines that follow, each line read by the encoder's rules. The output must
// hold a row.
failure encode_body(line_reader& in, output_stream& out, const header_line& header);

}  // namespace bitmaptext
