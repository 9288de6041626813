// SPDX-License-Identifier: MIT
#include "conversion/picture_files.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "conversion/buffer_sizes.hpp"
#include "conversion/encode_steps.hpp"
#include "conversion/row_writer.hpp"
#include "format/bitmap_header.hpp"
#include "io/line_reader.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

void show_picture(const bitmap_header& header, const std::uint8_t* body, output_stream& out) {
  out.commit(write_header_line(header, out.reserve(max_header_line)));
  if (header.row_bytes() == 0) {
    for (std::size_t row = 0; row < header.row_count(); ++row) out.put('\n');
    return;
  }
  row_writer rows(out, header.row_bytes());
  rows.write(body, std::size_t{header.row_count()} * header.row_bytes());
}

// Moves past a picture's row lines; says how many there were. Full-width lines, the usual
// ones, are told by packing them where they lie, a run at a time, since that checks their
// newlines at vector speed; the rest are skipped a line at a time.
std::uint64_t count_row_lines(line_reader& in, std::uint64_t rows, const header_line& header,
                              std::vector<std::uint8_t>& scratch) {
  const auto row_bytes = static_cast<std::size_t>(header.scan.values()[2]);
  std::uint64_t found = 0;
  while (row_bytes > 0 && found < rows) {
    const std::uint64_t most = std::min<std::uint64_t>(rows - found, 4096);
    scratch.resize(static_cast<std::size_t>(most) * row_bytes);
    found += in.take_lines(8 * row_bytes, most, [&](const char* chars, std::size_t lines) {
      return pack_rows(chars, row_bytes, lines, scratch.data());
    });
    if (found == rows) break;
    // A line of another width, or the last line without its newline; none at the end.
    const std::uint64_t other = in.skip_lines(1);
    if (other == 0) return found;
    found += other;
  }
  return found + in.skip_lines(rows - found);
}

// The first pass: every picture's header line is checked, and its row lines counted. The
// headers are kept for the second.
packed_pictures check_lines(const char* text, std::size_t size, std::vector<header_line>& headers) {
  packed_pictures checked;
  line_reader in(text, size);
  std::vector<std::uint8_t> scratch;
  std::uint64_t line = 1;
  while (!in.exhausted()) {
    header_line header;
    if (const failure failed = read_header_line(in, header)) {
      checked.failed = failed;
      checked.line = line;
      return checked;
    }
    const auto rows = static_cast<std::uint64_t>(header.scan.values()[1]);
    const std::uint64_t found = count_row_lines(in, rows, header, scratch);
    if (found < rows) {
      checked.failed = {failure::kind::rows_cut_short, 0, static_cast<std::int64_t>(found),
                        static_cast<std::int64_t>(rows)};
      checked.line = line + 1 + found;
      checked.previous_line = line;
      checked.previous_rows = rows;
      return checked;
    }
    checked.previous_line = line;
    checked.previous_rows = rows;
    line += 1 + rows;
    headers.push_back(std::move(header));
  }
  return {};
}

}  // namespace

std::size_t show_output_size(std::size_t asked) {
  return std::max<std::size_t>(asked ? asked : decode_write_size, 256);
}

std::size_t pack_output_size(std::size_t asked) {
  return std::max<std::size_t>(asked ? asked : encode_write_size, max_row_bytes);
}

shown_pictures show_pictures(const std::uint8_t* file, std::size_t size, output_stream& out) {
  std::size_t at = 0;
  for (std::uint64_t picture = 1; at < size && !out.failed(); ++picture) {
    const std::size_t remaining = size - at;
    if (remaining < header_bytes) return {false, {at, picture, 0, remaining}};
    const bitmap_header header = read_header(file + at);
    const std::uint64_t announced =
        header_bytes + std::uint64_t{header.row_count()} * header.row_bytes();
    if (announced > remaining) return {false, {at, picture, announced, remaining}};
    show_picture(header, file + at + header_bytes, out);
    at += static_cast<std::size_t>(announced);
  }
  return {true, {size, 0, 0, 0}};
}

void show_hex(const std::uint8_t* bytes, std::size_t count, std::uint64_t offset,
              output_stream& out) {
  constexpr char digits[] = "0123456789abcdef";
  constexpr std::size_t per_line = 16;
  for (std::size_t i = 0; i < count && !out.failed(); i += per_line) {
    // Eight digits of offset (sixteen past 4 GiB), two spaces, three characters a byte, and
    // the newline.
    char* line = out.reserve(18 + 3 * per_line);
    char* p = line;
    const std::uint64_t at = offset + i;
    for (int shift = (at >> 32) ? 60 : 28; shift >= 0; shift -= 4)
      *p++ = digits[(at >> shift) & 0xF];
    *p++ = ' ';
    for (std::size_t k = i; k < std::min(count, i + per_line); ++k) {
      *p++ = ' ';
      *p++ = digits[bytes[k] >> 4];
      *p++ = digits[bytes[k] & 0xF];
    }
    *p++ = '\n';
    out.commit(static_cast<std::size_t>(p - line));
  }
}

packed_pictures pack_pictures(const char* text, std::size_t size, output_stream& out) {
  std::vector<header_line> headers;
  if (packed_pictures refused = check_lines(text, size, headers); refused.failed) return refused;
  // Every picture has its lines, so the second pass meets no end of the text.
  line_reader in(text, size);
  for (const header_line& header : headers) {
    if (out.failed()) break;
    in.skip_lines(1);
    if (const failure failed = encode_body(in, out, header)) return {failed};
  }
  return {};
}

}  // namespace bitmaptext
