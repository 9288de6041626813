// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>

#include "conversion/buffer_sizes.hpp"
#include "conversion/conversion.hpp"
#include "conversion/row_writer.hpp"
#include "format/bitmap_header.hpp"
#include "io/io.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

// The header line must fit, and the eight characters of a byte.
constexpr std::size_t min_write_size = max_header_line;

// Reads the 16 header bytes.
failure read_header_bytes(int in_fd, std::uint8_t (&bytes)[header_bytes]) {
  std::size_t have = 0;
  while (have < header_bytes) {
    const read_result got = read_some(in_fd, bytes + have, header_bytes - have);
    if (got.error != 0) return failure::read(got.error);
    if (got.bytes == 0) {
      return {failure::kind::header_cut_short, 0, static_cast<std::int64_t>(have)};
    }
    have += got.bytes;
  }
  return {};
}

// Reads the body that the header announces, and shows it.
failure decode_body(int in_fd, output_stream& out, const bitmap_header& header,
                    std::size_t read_size) {
  const std::size_t row_bytes = header.row_bytes();
  const std::size_t row_count = header.row_count();
  if (row_bytes == 0) {
    // Nothing is read for rows without bytes: every announced row is an empty line.
    for (std::size_t row = 0; row < row_count && !out.failed(); ++row) out.put('\n');
    return {};
  }
  const aligned_buffer storage(read_size);
  std::uint64_t offset = file_offset(in_fd);
  // Never read past the last row. The body can exceed 4 GiB, beyond a 32-bit size_t.
  const std::uint64_t body = std::uint64_t{row_count} * row_bytes;
  std::uint64_t remaining = body;
  row_writer rows(out, row_bytes);
  while (remaining > 0 && !out.failed()) {
    auto* const input = reinterpret_cast<std::uint8_t*>(storage.at(offset));
    const read_result got = read_some(
        in_fd, input, remaining < read_size ? static_cast<std::size_t>(remaining) : read_size);
    if (got.bytes == 0 || got.error != 0) rows.end_cut_row();
    if (got.error != 0) return failure::read(got.error);
    if (got.bytes == 0) {
      const auto complete = static_cast<std::int64_t>((body - remaining) / row_bytes);
      return {failure::kind::body_cut_short, 0, complete, static_cast<std::int64_t>(row_count)};
    }
    remaining -= got.bytes;
    offset += got.bytes;
    rows.write(input, got.bytes);
  }
  return {};
}

}  // namespace

conversion_result decode_bitmap(int in_fd, int out_fd, const io_options& options) {
  std::uint8_t header_bytes_read[header_bytes];
  if (const failure failed = read_header_bytes(in_fd, header_bytes_read)) return {failed};
  const bitmap_header header = read_header(header_bytes_read);
  const std::uint64_t rows = header.row_count(), row_bytes = header.row_bytes();
  const conversion_size size{rows * row_bytes, max_header_line + rows * (8 * row_bytes + 1)};
  if (options.sized) options.sized(size);

  const bool small = size.output < small_text;
  const std::size_t read_size = options.read ? options.read
                                : small      ? small_read_size
                                             : decode_read_size;
  const std::size_t write_size = options.write ? std::max(options.write, min_write_size)
                                 : small       ? small_write_size
                                               : decode_write_size;

  output_stream out(out_fd, write_size, options.write_call);
  out.commit(write_header_line(header, out.reserve(max_header_line)));
  const failure failed = decode_body(in_fd, out, header, read_size);
  // A failed write outranks whatever stopped the input: output was lost either way.
  if (!out.flush()) return {failure::write(out.error())};
  return {failed};
}

}  // namespace bitmaptext
