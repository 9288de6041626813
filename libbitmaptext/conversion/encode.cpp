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
#include "format/header_rules.hpp"
#include "format/header_scan.hpp"
#include "format/pixel_chars.hpp"
#include "io/io.hpp"
#include "io/line_reader.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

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

void write_header(output_stream& out, const header_numbers& numbers) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.reserve(header_bytes));
  for (std::size_t i = 0; i < header_words; ++i) write_word(numbers.values[i], bytes + 2 * i);
  out.commit(header_bytes);
}

// What the header says of the rows. The row count fits an unsigned 64-bit count and the row
// bytes a size_t once the header is checked.
struct row_shape {
  std::int64_t clear_width;
  std::uint64_t row_count;
  std::size_t row_bytes;

  explicit row_shape(const header_numbers& numbers)
      : clear_width(numbers.clear_width()),
        row_count(static_cast<std::uint64_t>(numbers.row_count())),
        row_bytes(static_cast<std::size_t>(numbers.row_bytes())) {}
};

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The character at `at`, as a refusal quotes it: a whole UTF-8 character where one begins
// and lies whole in the line, else the byte alone.
failure not_a_pixel(const char* chars, std::size_t length, std::size_t at) {
  failure failed{failure::kind::not_a_pixel};
  failed.column = at + 1;
  const auto lead = static_cast<unsigned char>(chars[at]);
  std::size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead < 0x80 || lead > 0xF4 || at + size > length) size = 1;
  for (std::size_t i = 1; i < size; ++i) {
    if ((static_cast<unsigned char>(chars[at + i]) & 0xC0) != 0x80) size = 1;
  }
  std::memcpy(failed.character.data(), chars + at, size);
  failed.character_length = size;
  return failed;
}

// The first character that is neither pixel nor a line's end.
std::size_t first_non_pixel(const char* chars, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = chars[i];
    if (c != set_pixel && c != clear_pixel && c != '\n') return i;
  }
  return count;
}

// Strict rules for one row line of `length` characters, `rest` more past them.
failure strict_row_failure(const char* chars, std::size_t length, std::uint64_t rest,
                           std::size_t width) {
  if (is_conflict_marker(chars, length)) return {failure::kind::conflict_marker, 0, 0, 0, 1};
  if (const std::size_t at = first_non_pixel(chars, length); at < length) {
    return not_a_pixel(chars, length, at);
  }
  if (length + rest > width) {
    return {failure::kind::row_too_long, 0, 0, static_cast<std::int64_t>(width), width + 1};
  }
  return {};
}

// Writes row_count rows: runs of full-width lines packed where they lie in the read buffer,
// any other line through the line buffer.
rows_read encode_rows(line_reader& in, output_stream& out, line_buffer& buffer,
                      const row_shape& shape, const row_rules& rules) {
  const std::size_t row_bytes = shape.row_bytes, width = buffer.width();
  in.expect_lines_of(width + 1);
  rows_read read;
  for (std::uint64_t& row = read.lines; row < shape.row_count && !out.failed();) {
    std::uint8_t* packed = reinterpret_cast<std::uint8_t*>(out.reserve(row_bytes));
    const std::uint64_t fit = row_bytes ? out.room() / row_bytes : shape.row_count;
    const std::size_t taken = in.take_lines(
        width, std::min(shape.row_count - row, fit), [&](const char* chars, std::size_t lines) {
          std::size_t good = pack_rows(chars, row_bytes, lines, packed);
          const std::size_t stride = width + 1;
          const std::size_t bad = rules.strict ? first_non_pixel(chars, good * stride) : 0;
          if (rules.strict && bad < good * stride) {
            // A line a merge left stops the run; another character is noted and read.
            const char* line = chars + bad / stride * stride;
            if (is_conflict_marker(line, width)) {
              good = bad / stride;
            } else if (!read.strict) {
              read.strict = strict_row_failure(line, width, 0, width);
              read.strict_row = row + bad / stride;
            }
          }
          return good;
        });
    if (taken > 0) {
      // The last of them is what the line buffer holds now.
      buffer.store_packed(packed + (taken - 1) * row_bytes);
      out.commit(taken * row_bytes);
      row += taken;
      continue;
    }
    // Strictly, a short row's missing pixels are clear whatever the clear width: what is not
    // drawn is never taken from the row above.
    buffer.clear(rules.strict || rules.clear_short_rows ? static_cast<std::int64_t>(width)
                                                        : shape.clear_width);
    line_view line;
    // Strictly, the characters just past the row are seen too: a carriage return there is
    // told as itself.
    if (!in.next(rules.strict ? width + 4 : width, line)) {
      if (in.error()) return {failure::read(in.error()), row};
      // No lines are left, so every remaining row is the buffer as the clearing leaves it.
      if (!rules.exact_rows) repeat_row(out, buffer.row(), row_bytes, shape.row_count - row);
      return read;
    }
    buffer.store(line.chars, line.length);
    if (rules.strict) {
      const line_view seen = line;
      std::uint64_t rest = 0;
      if (line.rest_pending) in.skip_rest([&](const char*, std::size_t count) { rest += count; });
      if (in.error()) return {failure::read(in.error()), row};
      if (const failure refused = strict_row_failure(seen.chars, seen.length, rest, width)) {
        if (refused.what == failure::kind::conflict_marker) return {refused, row};
        if (!read.strict) read.strict = refused, read.strict_row = row;
      }
    } else if (line.rest_pending) {
      in.skip_rest();
    }
    if (in.error()) return {failure::read(in.error()), row};
    out.write(buffer.row(), row_bytes);
    ++row;
  }
  return read;
}

failure encode(line_reader& in, int out_fd, const io_options& options) {
  header_line header;
  if (const failure failed = read_header_line(in, header)) return failed;
  const row_shape shape(header.scan.numbers());
  if (options.sized) {
    options.sized({shape.row_count * (8 * shape.row_bytes + 1),
                   header_bytes + shape.row_count * shape.row_bytes});
  }

  // Whole rows are packed straight into the output buffer, so it holds at least one.
  output_stream out(
      out_fd,
      std::max({options.write ? options.write : encode_write_size, header_bytes, shape.row_bytes}),
      options.write_call);
  line_buffer buffer;
  const failure failed = encode_body(in, out, header, buffer).failed;
  if (!out.flush()) return failure::write(out.error());
  return failed;
}

}  // namespace

bool is_conflict_marker(const char* chars, std::size_t length) {
  if (length < 7 || std::strchr("<|=>", chars[0]) == nullptr || chars[0] == '\0') return false;
  // Seven signs or more: git's conflict-marker-size may make them longer.
  const std::size_t signs = static_cast<std::size_t>(
      std::find_if(chars, chars + length, [&](char c) { return c != chars[0]; }) - chars);
  return signs >= 7 && (signs == length || chars[signs] == ' ');
}

failure header_failure(const header_problem& problem) {
  using kind = header_problem::kind;
  const auto place = static_cast<std::int64_t>(problem.place);
  switch (problem.what) {
    case kind::none:
      return {};
    case kind::too_few_numbers:
      return {failure::kind::too_few_numbers, 0, place};
    case kind::number_out_of_range:
      return {failure::kind::number_out_of_range, 0, place};
    case kind::negative_row_count:
      return {failure::kind::negative_row_count, 0, problem.value};
    case kind::row_bytes_out_of_range:
      return {failure::kind::row_bytes_out_of_range, 0, problem.value};
    case kind::number_unstorable:
      return {failure::kind::number_unstorable, 0, place, problem.value};
  }
  return {};
}

failure read_header_line(line_reader& in, header_line& header, header_memo* memo) {
  line_view line;
  if (!in.next(header_limit, line)) {
    return in.error() ? failure::read(in.error()) : failure{failure::kind::input_empty};
  }
  header.start = std::string_view(line.chars, line.length);
  header.longer = false;
  header.goes_on_at = 0;
  if (memo != nullptr && memo->kept && !line.rest_pending && header.start == memo->line) {
    header.scan = memo->scan;
    header.repeated = true;
    return {};
  }
  header.scan.feed(line.chars, line.length);
  // Once scanning has failed, the rest of the line cannot mend it, so it is not read: input
  // without newlines (/dev/zero, say) is refused at once.
  if (line.rest_pending) {
    // Reading the rest moves the reader's buffer, and the line is short unless the input is
    // odd: its start is copied.
    header.kept.assign(line.chars, line.length);
    header.start = header.kept;
    if (!header.scan.failed()) {
      std::uint64_t offset = line.length;  // of the piece in the line
      in.skip_rest([&](const char* chars, std::size_t count) {
        header.longer = header.longer || count > 0;
        header.scan.feed(chars, count);
        // Past the eighth number, only blanks may follow, however many.
        if (header.goes_on_at == 0 && header.scan.found() == header_words &&
            header.scan.scanned() < offset + count) {
          const std::uint64_t from = std::max(header.scan.scanned(), offset);
          for (std::uint64_t at = from; at < offset + count; ++at) {
            if (!is_blank(chars[at - offset])) {
              header.goes_on_at = at + 1;
              break;
            }
          }
        }
        offset += count;
      });
      if (in.error()) return failure::read(in.error());
    } else {
      header.longer = true;
    }
  }
  const failure failed = header_failure(encoder_problem(header.scan.finish(), header.scan));
  if (memo != nullptr && !failed && !line.rest_pending) {
    memo->line.assign(header.start);
    memo->scan = header.scan;
    memo->kept = true;
  }
  return failed;
}

failure strict_header_failure(const header_line& header) {
  const std::string_view line = header.start;
  if (is_conflict_marker(line.data(), line.size())) {
    return {failure::kind::conflict_marker, 0, 0, 0, 1};
  }
  const auto scanned =
      static_cast<std::size_t>(std::min<std::uint64_t>(header.scan.scanned(), line.size()));
  if (header.scan.found() < header_words) {
    return {failure::kind::too_few_numbers, 0, static_cast<std::int64_t>(header.scan.found()), 0,
            scanned + 1};
  }
  // Blanks may follow the eighth number, and nothing else.
  for (std::size_t at = scanned; at < line.size(); ++at) {
    if (!is_blank(line[at])) return {failure::kind::header_goes_on, 0, 0, 0, at + 1};
  }
  if (header.goes_on_at != 0) return {failure::kind::header_goes_on, 0, 0, 0, header.goes_on_at};
  return {};
}

rows_read encode_body(line_reader& in, output_stream& out, const header_line& header,
                      line_buffer& buffer, const row_rules& rules) {
  write_header(out, header.scan.numbers());
  return encode_picture_rows(in, out, header, buffer, rules);
}

rows_read encode_picture_rows(line_reader& in, output_stream& out, const header_line& header,
                              line_buffer& buffer, const row_rules& rules) {
  const row_shape shape(header.scan.numbers());
  buffer.reset(shape.row_bytes);
  buffer.store(header.start.data(), header.start.size());
  return encode_rows(in, out, buffer, shape, rules);
}

conversion_result encode_text(int in_fd, int out_fd, const io_options& options) {
  line_reader in(in_fd, header_limit, options.read ? options.read : encode_read_size,
                 options.read_call);
  const failure failed = encode(in, out_fd, options);
  return {failed, in.unread()};
}

}  // namespace bitmaptext
