// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bitmap_header.hpp"
#include "buffer_sizes.hpp"
#include "conversion.hpp"
#include "header_scan.hpp"
#include "io.hpp"
#include "line_buffer.hpp"
#include "line_reader.hpp"
#include "pixels.hpp"

namespace bitmaptext {
namespace {

constexpr std::int64_t max_row_bytes = 65535;
// The header line is stored in the line buffer too, before its row width is known, so
// enough of it is kept for the widest row there is, and one more to tell a longer line.
constexpr std::size_t header_limit = 8 * max_row_bytes + 1;

// Checks the scanned header; an empty string when the body it announces can be written.
std::string header_problem(header_scanner::outcome outcome, const header_scanner& scan) {
  using outcome_t = header_scanner::outcome;
  if (outcome == outcome_t::out_of_range) {
    return "header number " + std::to_string(scan.found() + 1) +
           " is outside the signed 32-bit range";
  }
  if (outcome == outcome_t::too_few_numbers) {
    return "header line holds " + std::to_string(scan.found()) + " of 8 numbers";
  }
  const auto& values = scan.values();
  if (values[1] < 0) return "row count " + std::to_string(values[1]) + " is negative";
  if (values[2] < 0 || values[2] > max_row_bytes) {
    return "row bytes " + std::to_string(values[2]) + " is outside 0 to 65535";
  }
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

// Encodes from `in`; what went wrong, or an empty string.
std::string encode(line_reader& in, int out_fd, const io_options& options) {
  line_view line;
  if (!in.next(header_limit, line)) {
    if (in.error() != 0) return read_failure(in.error());
    return "input is empty: there is no header line";
  }
  header_scanner scan;
  scan.feed(line.chars, line.length);
  // The line's start must outlive the read of its rest; it is short unless the input is odd.
  const std::string header_start(line.chars, line.length);
  // Once scanning has failed, the rest of the line cannot mend it, so it is not read: input
  // without newlines (/dev/zero, say) is refused at once.
  if (line.rest_pending && (!scan.stopped() || scan.found() == header_words)) {
    in.skip_rest([&](const char* chars, std::size_t count) { scan.feed(chars, count); });
    if (in.error() != 0) return read_failure(in.error());
  }
  const header_scanner::outcome outcome = scan.finish();
  if (std::string problem = header_problem(outcome, scan); !problem.empty()) return problem;

  const auto& values = scan.values();
  const std::int64_t clear_width = values[0];
  const auto row_count = static_cast<std::uint64_t>(values[1]);
  const auto row_bytes = static_cast<std::size_t>(values[2]);
  line_buffer buffer(row_bytes);
  const std::size_t width = buffer.width();
  if (options.sized) options.sized({row_count * (width + 1), header_bytes + row_count * row_bytes});

  // Whole rows are packed straight into the output buffer, so it holds at least one.
  output_stream out(
      out_fd,
      std::max({options.write ? options.write : encode_write_size, header_bytes, row_bytes}),
      options.write_call);
  std::uint8_t* header = reinterpret_cast<std::uint8_t*>(out.reserve(header_bytes));
  for (std::size_t i = 0; i < header_words; ++i) write_word(values[i], header + 2 * i);
  out.commit(header_bytes);

  buffer.store(header_start.data(), header_start.size());
  in.expect_lines_of(width + 1);

  std::string problem;
  for (std::uint64_t row = 0; row < row_count && !out.failed(); ++row) {
    // The usual row line has exactly the row's width: when the read buffer holds it whole, it
    // is packed straight from there into the output, checked for newlines on the way.
    if (in.buffered_size() > width && in.buffered()[width] == '\n') {
      auto* packed = reinterpret_cast<std::uint8_t*>(out.reserve(row_bytes));
      if (pack_bytes_no_newline(in.buffered(), row_bytes, packed)) {
        in.consume(width + 1);
        // A later row can see this one only where its clearing does not reach.
        buffer.assign(packed, clear_width);
        out.commit(row_bytes);
        continue;
      }
    }
    buffer.clear(clear_width);
    if (!in.next(width, line)) {
      if (in.error() != 0) {
        problem = read_failure(in.error());
        break;
      }
      // No lines are left, so every remaining row is the buffer as the clearing leaves it.
      repeat_row(out, buffer.row(), row_bytes, row_count - row);
      break;
    }
    buffer.store(line.chars, line.length);
    if (line.rest_pending) in.skip_rest();
    if (in.error() != 0) {
      problem = read_failure(in.error());
      break;
    }
    out.write(buffer.row(), row_bytes);
  }
  if (!out.flush()) return write_failure(out.error());
  return problem;
}

}  // namespace

conversion_result encode_text(int in_fd, int out_fd, const io_options& options) {
  line_reader in(in_fd, header_limit, options.read);
  std::string problem = encode(in, out_fd, options);
  return {std::move(problem), in.unread()};
}

}  // namespace bitmaptext
