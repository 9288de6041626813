// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>

#include "conversion/buffer_sizes.hpp"
#include "conversion/conversion.hpp"
#include "conversion/show_picture.hpp"
#include "format/bitmap_header.hpp"
#include "io/byte_reader.hpp"
#include "io/io.hpp"

namespace bitmaptext {

conversion_result decode_bitmap(int in_fd, int out_fd, const io_options& options) {
  // The reads are sized once the header tells how large the picture is; the header itself
  // is read into the same buffer, a read of at most its 16 bytes.
  std::uint8_t header_bytes_read[header_bytes];
  {
    byte_reader header_in(in_fd, header_bytes, header_bytes, options.read_call);
    header_in.limit_reads(header_bytes);
    if (!header_in.fill(header_bytes)) {
      if (header_in.error() != 0) return {failure::read(header_in.error())};
      return {
          {failure::kind::header_cut_short, 0, static_cast<std::int64_t>(header_in.available())}};
    }
    std::copy_n(header_in.data(), header_bytes, header_bytes_read);
  }
  const bitmap_header header = read_header(header_bytes_read);
  const std::uint64_t rows = header.row_count(), row_bytes = header.row_bytes();
  const conversion_size size{rows * row_bytes, max_header_line + rows * (8 * row_bytes + 1)};
  if (options.sized) options.sized(size);

  const std::size_t read_size = options.read ? options.read : decode_sizes_for(size.output).read;
  const std::size_t write_size = options.write ? std::max(options.write, max_header_line)
                                               : decode_sizes_for(size.output).write;
  output_stream out(out_fd, write_size, options.write_call);
  // Never read past the last row: what follows is the next reader's.
  byte_reader in(in_fd, read_size, read_size, options.read_call);
  in.limit_reads(size.input);
  header_line_writer header_line;
  const failure failed = show_picture(header, in, out, header_line);
  // A failed write outranks whatever stopped the input: output was lost either way.
  if (!out.flush()) return {failure::write(out.error())};
  return {failed};
}

}  // namespace bitmaptext
