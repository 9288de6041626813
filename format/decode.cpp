#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "bitmap_header.hpp"
#include "conversion.hpp"
#include "io.hpp"
#include "pixels.hpp"

namespace bitmaptext {
namespace {

constexpr std::size_t default_read_size = std::size_t{1} << 16;
// Each input byte becomes eight characters, so one read fills the output buffer.
constexpr std::size_t default_write_size = 8 * default_read_size + 4096;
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

conversion_result decode_bitmap(int in_fd, int out_fd, io_sizes sizes) {
  const std::size_t read_size = sizes.read ? sizes.read : default_read_size;
  const std::size_t write_size =
      sizes.write ? std::max(sizes.write, min_write_size) : default_write_size;

  std::uint8_t header_bytes_read[header_bytes];
  std::size_t have = 0;
  while (have < header_bytes) {
    const long got = read_some(in_fd, header_bytes_read + have, header_bytes - have);
    if (got < 0) return {read_failure(errno)};
    if (got == 0) {
      return {"input ends inside the header (" + std::to_string(have) + " of 16 bytes)"};
    }
    have += static_cast<std::size_t>(got);
  }
  const bitmap_header header = read_header(header_bytes_read);
  const std::size_t row_bytes = header.row_bytes();
  const std::size_t row_count = header.row_count();

  output_stream out(out_fd, write_size);
  out.commit(write_header_line(header, out.reserve(max_header_line)));

  std::string problem;
  if (row_bytes == 0) {
    // Nothing is read for rows without bytes: every announced row is an empty line.
    for (std::size_t row = 0; row < row_count; ++row) out.put('\n');
  } else {
    // Each read lands where the file offset's place in a cache line says.
    const aligned_buffer storage(read_size + copy_alignment);
    auto* const aligned = reinterpret_cast<std::uint8_t*>(storage.data());
    std::size_t offset = file_offset(in_fd);
    std::size_t remaining = row_count * row_bytes;  // never read past the last row
    std::size_t column = 0;                         // bytes of the current row seen so far
    while (remaining > 0 && !out.failed()) {
      std::uint8_t* const input = aligned + offset % copy_alignment;
      const long got = read_some(in_fd, input, remaining < read_size ? remaining : read_size);
      if (got < 0) {
        problem = read_failure(errno);
        break;
      }
      if (got == 0) {
        // The row in progress, even one with no byte yet, still ends its line.
        out.put('\n');
        const std::size_t complete = (row_count * row_bytes - remaining) / row_bytes;
        problem = "input ends inside the body (" + std::to_string(complete) + " of " +
                  std::to_string(row_count) + " rows)";
        break;
      }
      remaining -= static_cast<std::size_t>(got);
      offset += static_cast<std::size_t>(got);
      const std::uint8_t* p = input;
      std::size_t left = static_cast<std::size_t>(got);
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
