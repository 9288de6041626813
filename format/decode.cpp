// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bitmap_header.hpp"
#include "buffer_sizes.hpp"
#include "conversion.hpp"
#include "io.hpp"
#include "pixels.hpp"

namespace bitmaptext {
namespace {

// The header line must fit, and the eight characters of a byte.
constexpr std::size_t min_write_size = max_header_line;

// Expands `count` body bytes into the output, in pieces that fit its buffer.
void expand_into(output_stream& out, const std::uint8_t* bytes, std::size_t count) {
  const std::size_t most = out.capacity() / 8;
  while (count > 0) {
    const std::size_t part = count < most ? count : most;
    expand_bytes(bytes, part, out.reserve(8 * part));
    out.commit(8 * part);
    bytes += part;
    count -= part;
  }
}

}  // namespace

conversion_result decode_bitmap(int in_fd, int out_fd, const io_options& options) {
  const std::size_t read_size = options.read ? options.read : decode_read_size;
  const std::size_t write_size =
      options.write ? std::max(options.write, min_write_size) : decode_write_size;

  std::uint8_t header_bytes_read[header_bytes];
  std::size_t have = 0;
  while (have < header_bytes) {
    const read_result got = read_some(in_fd, header_bytes_read + have, header_bytes - have);
    if (got.error != 0) return {read_failure(got.error)};
    if (got.bytes == 0) {
      return {"input ends inside the header (" + std::to_string(have) + " of 16 bytes)"};
    }
    have += got.bytes;
  }
  const bitmap_header header = read_header(header_bytes_read);
  const std::size_t row_bytes = header.row_bytes();
  const std::size_t row_count = header.row_count();
  if (options.sized) {
    const std::uint64_t rows = row_count;
    options.sized({rows * row_bytes, max_header_line + rows * (8 * std::uint64_t{row_bytes} + 1)});
  }

  output_stream out(out_fd, write_size, options.write_call);
  out.commit(write_header_line(header, out.reserve(max_header_line)));

  std::string problem;
  if (row_bytes == 0) {
    // Nothing is read for rows without bytes: every announced row is an empty line.
    for (std::size_t row = 0; row < row_count && !out.failed(); ++row) out.put('\n');
  } else {
    // Each read lands where the file offset's place in a cache line says.
    const aligned_buffer storage(read_size + copy_alignment);
    auto* const aligned = reinterpret_cast<std::uint8_t*>(storage.data());
    std::size_t offset = offset_in_cache_line(in_fd);
    // Never read past the last row. The body can exceed 4 GiB, beyond a 32-bit size_t.
    const std::uint64_t body = std::uint64_t{row_count} * row_bytes;
    std::uint64_t remaining = body;
    std::size_t column = 0;  // bytes of the current row seen so far
    while (remaining > 0 && !out.failed()) {
      std::uint8_t* const input = aligned + offset % copy_alignment;
      const read_result got = read_some(
          in_fd, input, remaining < read_size ? static_cast<std::size_t>(remaining) : read_size);
      if (got.bytes == 0 || got.error != 0) {
        // The row in progress, even one with no byte yet, still ends its line.
        out.put('\n');
      }
      if (got.error != 0) {
        problem = read_failure(got.error);
        break;
      }
      if (got.bytes == 0) {
        const std::uint64_t complete = (body - remaining) / row_bytes;
        problem = "input ends inside the body (" + std::to_string(complete) + " of " +
                  std::to_string(row_count) + " rows)";
        break;
      }
      remaining -= got.bytes;
      offset += got.bytes;
      const std::uint8_t* p = input;
      std::size_t left = got.bytes;
      while (left > 0) {
        const std::size_t part = left < row_bytes - column ? left : row_bytes - column;
        expand_into(out, p, part);
        p += part;
        left -= part;
        column += part;
        if (column == row_bytes) {
          out.put('\n');
          column = 0;
        }
      }
    }
  }
  // A failed write outranks whatever stopped the input: output was lost either way.
  if (!out.flush()) return {write_failure(out.error())};
  return {problem};
}

}  // namespace bitmaptext
