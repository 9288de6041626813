// SPDX-License-Identifier: MIT
#include "conversion/picture_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include "conversion/buffer_sizes.hpp"
#include "conversion/encode_steps.hpp"
#include "conversion/line_buffer.hpp"
#include "conversion/show_picture.hpp"
#include "format/bitmap_header.hpp"
#include "format/header_rules.hpp"
#include "io/byte_reader.hpp"
#include "io/line_reader.hpp"
#include "io/whole_input.hpp"

namespace bitmaptext {
namespace {

constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();

// A pipe holds this much unless grown; a conversion past it is worth growing pipes for.
constexpr std::uint64_t default_pipe = std::uint64_t{1} << 16;

// The bytes from `offset` on, in hexadecimal, 16 to a line, each line led by the offset of
// its first byte.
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

// The pictures have ended: with --rest=hex, the line that says where, then the rest.
file_failure pictures_end(const picture_end& end, byte_reader& in, output_stream& out,
                          const show_options& options) {
  if (!options.rest_as_hex) return {failure{failure::kind::not_pictures}, end};
  const std::string words = where_pictures_end(end);
  out.write(words.data(), words.size());
  out.put('\n');
  // Whole lines of 16 bytes as they come, and the last line as the input ends.
  while (!out.failed()) {
    const bool full = in.fill(16);
    if (!full && in.error() != 0) return {failure::read(in.error())};
    const std::size_t count = full ? in.available() / 16 * 16 : in.available();
    if (count == 0) break;
    show_hex(in.data(), count, in.consumed(), out);
    in.consume(count);
  }
  return {};
}

}  // namespace

file_failure show_pictures_from(byte_reader& in, output_stream& out, const show_options& options,
                                std::uint64_t size) {
  bool sized = false;
  header_line_writer header_lines;
  std::uint8_t last_header[header_bytes];
  bitmap_header header;
  std::uint64_t announced = 0;
  for (std::uint64_t picture = 1; !out.failed(); ++picture) {
    const std::uint64_t at = in.consumed();
    if (!sized && options.io.sized && (size != unknown || at > default_pipe)) {
      // The text is at most nine characters a byte, a header's 16 bytes at most 48.
      options.io.sized({size != unknown ? size : at + 1, size != unknown ? 9 * size : unknown});
      sized = true;
    }
    if (!in.fill(header_bytes)) {
      if (in.error() != 0) return {failure::read(in.error())};
      if (in.available() == 0) return {};
      return pictures_end({at, picture, 0, in.available()}, in, out, options);
    }
    // A font's glyphs mostly share one header: its words are read once.
    if (picture == 1 || std::memcmp(in.data(), last_header, header_bytes) != 0) {
      std::memcpy(last_header, in.data(), header_bytes);
      header = read_header(in.data());
      announced = picture_size(header);
    }
    if (announced <= show_window) {
      if (!in.fill(static_cast<std::size_t>(announced))) {
        if (in.error() != 0) return {failure::read(in.error())};
        return pictures_end({at, picture, announced, in.available()}, in, out, options);
      }
    } else if (size != unknown && announced > size - at) {
      return pictures_end({at, picture, announced, size - at}, in, out, options);
    }
    in.consume(header_bytes);
    if (show_whole_picture(header, in, out, header_lines)) continue;
    const failure shown = show_picture_in_pieces(header, in, out, header_lines);
    if (shown.what == failure::kind::body_cut_short) {
      // Only a picture too large to hold from an input of unknown size is shown as it
      // comes: its rows so far are out, as the decoder shows them.
      return pictures_end({at, picture, announced, in.consumed() - at}, in, out, options);
    }
    if (shown) return {shown};
  }
  return {failure::write(out.error())};
}

std::uint64_t input_size(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return unknown;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || at > status.st_size) return unknown;
  return static_cast<std::uint64_t>(status.st_size - at);
}

file_failure pack_pictures_from(line_reader& in, output_stream& out, const row_rules& asked) {
  row_rules rules = asked;
  rules.exact_rows = true;
  line_buffer buffer;
  header_memo memo;
  header_line header;
  std::uint64_t line = 1, previous_line = 0, previous_rows = 0;
  // The first refusal of the strict rules alone, told once the text has none of its shape.
  file_failure strict;
  for (;;) {
    header.reset();
    failure refused = read_header_line(in, header, &memo);
    // No line at all: the text ends after its last picture.
    if (refused.what == failure::kind::input_empty) break;
    // A line the same as one that passed passes again.
    if (!refused && !header.repeated) {
      refused = header_failure(unstorable_number(header.scan.numbers()));
    }
    // Strictly, a header line that is short of numbers is told by the column where they stop,
    // or as the conflict marker it is; one that goes on after its numbers is noted.
    if (rules.strict && !header.repeated &&
        (!refused || refused.what == failure::kind::too_few_numbers)) {
      const failure strictly = strict_header_failure(header);
      if (refused || strictly.what == failure::kind::conflict_marker) {
        if (strictly) refused = strictly;
      } else if (strictly && !strict) {
        strict = {strictly, line, previous_line, previous_rows};
      }
    }
    if (refused) return {refused, line, previous_line, previous_rows};
    const auto rows = static_cast<std::uint64_t>(header.scan.numbers().row_count());
    const rows_read read = encode_body(in, out, header, buffer, rules);
    if (read.failed.what == failure::kind::cannot_write) return {read.failed};
    if (read.failed) return {read.failed, line + 1 + read.lines, line, rows};
    if (read.strict && !strict) strict = {read.strict, line + 1 + read.strict_row, line, rows};
    if (read.lines < rows) {
      return {{failure::kind::rows_cut_short, 0, static_cast<std::int64_t>(read.lines),
               static_cast<std::int64_t>(rows)},
              line + 1 + read.lines,
              line,
              rows};
    }
    if (out.failed()) return {failure::write(out.error())};
    previous_line = line;
    previous_rows = rows;
    line += 1 + rows;
  }
  if (in.error() != 0) return {failure::read(in.error())};
  return strict;
}

namespace {

// Where a text is packed from, once to check it and maybe again to write it: a regular file
// is read again from where it started; anything else is kept in memory as the first pass
// reads it, for the second.
class text_source {
 public:
  // `larger` is told when a text that is kept turns out larger than a pipe holds.
  text_source(int fd, std::size_t read_size, read_function read_call, std::function<void()> larger)
      : fd_(fd),
        read_size_(read_size),
        read_call_(read_call),
        start_(::lseek(fd, 0, SEEK_CUR)),
        kept_(fd, read_call, std::move(larger)) {
    struct stat status;
    regular_ = start_ >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular_) stamp_ = stamp_of(status);
  }

  // The text's size, where it is known: a regular file's, or what has been kept.
  std::uint64_t size_hint() const { return regular_ ? stamp_.size : kept_.size(); }

  // One pass over the whole text.
  template <class Pass>
  file_failure pass(Pass&& run) {
    if (!regular_ && passes_++ == 0) {
      line_reader in(kept_);
      return run(in);
    }
    if (!regular_) {
      line_reader in(kept_.data(), kept_.size());
      return run(in);
    }
    if (::lseek(fd_, start_, SEEK_SET) != start_) return {failure::read(errno)};
    line_reader in(fd_, header_limit, read_size_, read_call_);
    return run(in);
  }

  // A regular file read again must be the text that was checked.
  bool unchanged() const {
    struct stat status;
    return !regular_ || (::fstat(fd_, &status) == 0 && stamp_of(status) == stamp_);
  }

 private:
  struct stamp {
    std::uint64_t size;
    std::int64_t seconds, nanoseconds;
    bool operator==(const stamp&) const = default;
  };
  static stamp stamp_of(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec,
            status.st_mtim.tv_nsec};
  }

  int fd_;
  std::size_t read_size_;
  read_function read_call_;
  off_t start_;
  bool regular_ = false;
  stamp stamp_{};
  whole_input kept_;
  int passes_ = 0;
};

}  // namespace

std::size_t show_output_size(std::size_t asked) {
  return std::max<std::size_t>(asked ? asked : show_write_size, 256);
}

std::size_t pack_output_size(std::size_t asked) {
  return std::max<std::size_t>(asked ? asked : encode_write_size, max_row_bytes);
}

file_failure show_pictures(const std::uint8_t* file, std::size_t size, output_stream& out,
                           const show_options& options) {
  byte_reader in(file, size);
  return show_pictures_from(in, out, options, size);
}

file_failure show_file(int in_fd, int out_fd, const show_options& options) {
  byte_reader in(in_fd, options.io.read ? options.io.read : decode_read_size, show_window,
                 options.io.read_call);
  output_stream out(out_fd, show_output_size(options.io.write), options.io.write_call);
  file_failure shown = show_pictures_from(in, out, options, input_size(in_fd));
  // A failed write outranks whatever else stopped the pictures: output was lost either way.
  if (!out.flush()) return {failure::write(out.error())};
  return shown;
}

namespace {

// The first line from `first` to `last` that a merge left around conflicting lines, refused
// as that; none when there is none.
file_failure first_conflict_marker(line_reader& in, std::uint64_t first, std::uint64_t last) {
  line_view line;
  for (std::uint64_t number = 1; number <= last && in.next(8, line); ++number) {
    if (number >= first && is_conflict_marker(line.chars, line.length)) {
      failure marker{failure::kind::conflict_marker};
      marker.column = 1;
      return {marker, number, 0, 0};
    }
    if (line.rest_pending) in.skip_rest();
  }
  return {};
}

// A text refused leniently is told as the text of a conflicted merge it is, where a line
// before the refusal is a conflict marker: that says more than the shift it made. The strict
// rules refuse a marker in the rows where it stands, so a text refused strictly is told so
// where the line refused is a marker (a font's own line expected there, say).
file_failure conflict_behind(const file_failure& refused, text_source& text,
                             const row_rules& rules) {
  using kind = failure::kind;
  const kind what = refused.failed.what;
  if (refused.line == 0 || what == kind::cannot_read || what == kind::cannot_write) {
    return refused;
  }
  const std::uint64_t first = rules.strict ? refused.line : 1;
  const file_failure marker =
      text.pass([&](line_reader& in) { return first_conflict_marker(in, first, refused.line); });
  return marker.failed.what == kind::conflict_marker ? marker : refused;
}

}  // namespace

file_failure pack_file(int in_fd, int out_fd, const pack_options& options) {
  return pack_file(in_fd, out_fd, options, pack_pictures_from);
}

file_failure pack_file(int in_fd, int out_fd, const pack_options& options,
                       const text_packer& pack_text) {
  // A pipe that brings more than it holds is grown while the text is read.
  text_source text(in_fd, options.io.read ? options.io.read : encode_read_size,
                   options.io.read_call, [&] {
                     if (options.io.sized) options.io.sized({unknown, 0});
                   });
  // The first pass checks the whole text, and keeps its output if that is small; else the
  // sums of its blocks, which the second pass's output is held to.
  output_sums sums;
  {
    output_stream check(held_output_limit(static_cast<std::size_t>(
        std::min<std::uint64_t>(text.size_hint(), std::numeric_limits<std::size_t>::max() / 2))));
    check.sum_into(sums);
    const file_failure refused =
        text.pass([&](line_reader& in) { return pack_text(in, check, options.rows); });
    if (refused) return conflict_behind(refused, text, options.rows);
    if (!check.overflowed()) {
      if (options.io.sized) options.io.sized({text.size_hint(), check.held_size()});
      const int error = write_all(out_fd, check.held(), check.held_size(), options.io.write_call);
      return error ? file_failure{failure::write(error)} : file_failure{};
    }
    check.end_sums();
  }
  // The second pass makes the output again, for real, and writes a block of it only once it
  // is the block that the first pass made: a text that changed in between stops it there.
  if (options.io.sized) options.io.sized({text.size_hint(), unknown});
  if (!text.unchanged()) return {failure{failure::kind::input_changed}};
  output_stream out(out_fd, pack_output_size(options.io.write) + output_sums::block,
                    options.io.write_call);
  out.check_against(sums);
  // The sums hold it to the checked text's output, so the lenient rules suffice: the strict
  // ones cost a third more, and could only refuse what packs the same.
  const file_failure written = text.pass([&](line_reader& in) { return pack_text(in, out, {}); });
  if (written.failed.what == failure::kind::cannot_read) return written;
  const bool flushed = !written && out.flush();
  if (out.differs() || (written && !out.failed())) return {failure{failure::kind::input_changed}};
  if (!flushed) return {failure::write(out.error())};
  return {};
}

}  // namespace bitmaptext
