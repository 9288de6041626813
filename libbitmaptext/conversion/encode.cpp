// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/buffer_sizes.hpp"
#include "conversion/conversion.hpp"
#include "conversion/encode_steps.hpp"
#include "conversion/line_buffer.hpp"
#include "format/bitmap_header.hpp"
#include "format/header_scan.hpp"
#include "io/io.hpp"
#include "io/line_reader.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

// The header line is stored in the line buffer too, before its row width is known, so
// enough of it is kept for the widest row there is, and one more to tell a longer line.
constexpr std::size_t header_limit = 8 * max_row_bytes + 1;

// Checks the scanned header: whether the body it announces can be written.
failure header_failure(header_scanner::outcome outcome, const header_scanner& scan) {
  using outcome_t = header_scanner::outcome;
  using kind = failure::kind;
  const auto found = static_cast<std::int64_t>(scan.found());
  if (outcome == outcome_t::out_of_range) return {kind::number_out_of_range, 0, found + 1};
  if (outcome == outcome_t::too_few_numbers) return {kind::too_few_numbers, 0, found};
  const auto& values = scan.values();
  if (values[1] < 0) return {kind::negative_row_count, 0, values[1]};
  if (values[2] < 0 || values[2] > static_cast<std::int64_t>(max_row_bytes))
    return {kind::row_bytes_out_of_range, 0, values[2]};
  return {};
}

// Writes the same row `count` times, many rows to a write, so that the cost follows the
// output however many rows are announced.
void repeat_row(output_stream& out, const std::uint8_t* row, std::size_t row_bytes,
                std::uint64_t count) {
  if (row_bytes == 0 || count == 0) return;
  // At most one output buffer and one row, so the block's size fits a size_t.
  const auto per_block =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, out.capacity() / row_bytes + 1));
  std::vector<std::uint8_t> block(per_block * row_bytes);
  for (std::size_t i = 0; i < block.size(); i += row_bytes) std::memcpy(&block[i], row, row_bytes);
  while (count > 0 && !out.failed()) {
    const auto rows = static_cast<std::size_t>(std::min<std::uint64_t>(count, per_block));
    out.write(block.data(), rows * row_bytes);
    count -= rows;
  }
}

void write_header(output_stream& out, const header_scanner& scan) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.reserve(header_bytes));
  for (std::size_t i = 0; i < header_words; ++i) write_word(scan.values()[i], bytes + 2 * i);
  out.commit(header_bytes);
}

// What the header says of the rows.
struct row_shape {
  std::int64_t clear_width;
  std::uint64_t row_count;
  std::size_t row_bytes;
};

// Writes row_count rows: runs of full-width lines packed where they lie in the read buffer,
// any other line through the line buffer.
failure encode_rows(line_reader& in, output_stream& out, line_buffer& buffer,
                    const row_shape& shape) {
  const std::size_t row_bytes = shape.row_bytes, width = buffer.width();
  in.expect_lines_of(width + 1);
  for (std::uint64_t row = 0; row < shape.row_count && !out.failed();) {
    std::uint8_t* packed = reinterpret_cast<std::uint8_t*>(out.reserve(row_bytes));
    const std::uint64_t fit = row_bytes ? out.room() / row_bytes : shape.row_count;
    const std::size_t taken = in.take_lines(width, std::min(shape.row_count - row, fit),
                                            [&](const char* chars, std::size_t lines) {
                                              return pack_rows(chars, row_bytes, lines, packed);
                                            });
    if (taken > 0) {
      // The last of them is what the line buffer holds now.
      buffer.store_packed(packed + (taken - 1) * row_bytes);
      out.commit(taken * row_bytes);
      row += taken;
      continue;
    }
    buffer.clear(shape.clear_width);
    line_view line;
    if (!in.next(width, line)) {
      if (in.error()) return failure::read(in.error());
      // No lines are left, so every remaining row is the buffer as the clearing leaves it.
      repeat_row(out, buffer.row(), row_bytes, shape.row_count - row);
      return {};
    }
    buffer.store(line.chars, line.length);
    if (line.rest_pending) in.skip_rest();
    if (in.error()) return failure::read(in.error());
    out.write(buffer.row(), row_bytes);
    ++row;
  }
  return {};
}

// The row count fits an unsigned 64-bit count and the row bytes a size_t once the header is
// checked.
row_shape shape_of(const header_line& header) {
  const auto& values = header.scan.values();
  return {values[0], static_cast<std::uint64_t>(values[1]), static_cast<std::size_t>(values[2])};
}

failure encode(line_reader& in, int out_fd, const io_options& options) {
  header_line header;
  if (const failure failed = read_header_line(in, header)) return failed;
  const row_shape shape = shape_of(header);
  if (options.sized) {
    options.sized({shape.row_count * (8 * shape.row_bytes + 1),
                   header_bytes + shape.row_count * shape.row_bytes});
  }

  // Whole rows are packed straight into the output buffer, so it holds at least one.
  output_stream out(
      out_fd,
      std::max({options.write ? options.write : encode_write_size, header_bytes, shape.row_bytes}),
      options.write_call);
  const failure failed = encode_body(in, out, header);
  if (!out.flush()) return failure::write(out.error());
  return failed;
}

}  // namespace

failure read_header_line(line_reader& in, header_line& header) {
  line_view line;
  if (!in.next(header_limit, line)) {
    return in.error() ? failure::read(in.error()) : failure{failure::kind::input_empty};
  }
  header.scan.feed(line.chars, line.length);
  // The view ends with the next read, and the line is short unless the input is odd.
  header.start.assign(line.chars, line.length);
  // Once scanning has failed, the rest of the line cannot mend it, so it is not read: input
  // without newlines (/dev/zero, say) is refused at once.
  if (line.rest_pending && !header.scan.failed()) {
    in.skip_rest([&](const char* chars, std::size_t count) { header.scan.feed(chars, count); });
    if (in.error()) return failure::read(in.error());
  }
  return header_failure(header.scan.finish(), header.scan);
}

failure encode_body(line_reader& in, output_stream& out, const header_line& header) {
  const row_shape shape = shape_of(header);
  line_buffer buffer(shape.row_bytes);
  buffer.store(header.start.data(), header.start.size());
  write_header(out, header.scan);
  return encode_rows(in, out, buffer, shape);
}

conversion_result encode_text(int in_fd, int out_fd, const io_options& options) {
  line_reader in(in_fd, header_limit, options.read ? options.read : encode_read_size);
  const failure failed = encode(in, out_fd, options);
  return {failed, in.unread()};
}

}  // namespace bitmaptext
