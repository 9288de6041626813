// SPDX-License-Identifier: MIT
// Reads lines of any length from a file descriptor through one buffer. A line comes back as
// a view of its first characters, up to a limit the caller sets; what lies past the limit is
// either skipped or passed to the caller piece by piece, so memory stays bounded by the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/io.hpp"
#include "io/whole_input.hpp"

namespace bitmaptext {

struct line_view {
  const char* chars;
  // The line's length, or the limit when the line reaches it: that many characters are at
  // `chars`.
  std::size_t length;
  // The line may go on past the limit; skip_rest() must be called before the next line.
  bool rest_pending;
};

class line_reader {
 public:
  // Lines will be asked for with limits of at most max_limit; each read asks for at least
  // read_size bytes.
  line_reader(int fd, std::size_t max_limit, std::size_t read_size,
              read_function read_call = nullptr);
  // Lines of a text that is already in memory, and outlives the reader: nothing is read.
  line_reader(const char* text, std::size_t size);
  // Lines of an input as it is read into `keep`, which holds all of it for a later reader.
  explicit line_reader(whole_input& keep);

  // The next line, without its newline; the last line of the input may lack one. False at
  // the end of the input or on a read error (see error()). The view lasts until the next call.
  bool next(std::size_t limit, line_view& line);

  // Moves past the rest of a line that went on past its limit, handing each piece of it to
  // `piece(chars, count)`.
  template <class Piece>
  void skip_rest(Piece&& piece);
  void skip_rest() {
    skip_rest([](const char*, std::size_t) {});
  }

  // The next `count` characters (fewer where the input ends first) as they lie in the
  // buffer, consuming nothing: a caller tells what kind of line comes next. The view lasts
  // until the next call.
  std::string_view peek(std::size_t count);
  // Moves past the next `count` lines; says how many there were before the input ended or a
  // read failed.
  std::uint64_t skip_lines(std::uint64_t count);

  // The lines that come next as they lie in the buffer, for a caller that can use them
  // there: `use(chars, count)` is given count x (width + 1) characters, at most `most` lines'
  // worth, and says how many of the lines it found to be `width` characters and a newline.
  // Those are consumed; the count of them is returned, 0 when no such line lies whole in the
  // buffer (next() then reads whatever line comes).
  template <class Use>
  std::size_t take_lines(std::size_t width, std::uint64_t most, Use&& use);

  // Most lines are expected to take this many bytes with their newline (0: no guess). Reads
  // are then sized to end where such a line would, so that a line seldom straddles two reads
  // and has to be moved to the front of the buffer.
  void expect_lines_of(std::size_t bytes) { line_hint_ = bytes; }

  // The errno of a failed read, or 0.
  int error() const { return error_; }

  // How many bytes have been read and not consumed: what a seekable input can be given back.
  std::size_t unread() const { return end_ - begin_; }
  // Nothing is left: every line has been consumed and the input is at its end.
  bool exhausted() const { return begin_ == end_ && at_end_; }

 private:
  bool refill();

  int fd_;
  whole_input* keep_ = nullptr;
  read_function read_call_ = nullptr;
  std::size_t read_size_;
  std::size_t capacity_;
  aligned_buffer buffer_;  // reads land where the file offset says
  const char* data_;       // the buffer's data, or the text in memory
  std::uint64_t offset_;   // the file offset of the next byte to read
  std::size_t line_hint_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  int error_ = 0;
};

template <class Piece>
void line_reader::skip_rest(Piece&& piece) {
  for (;;) {
    const char* start = data_ + begin_;
    const std::size_t available = end_ - begin_;
    const void* newline = available ? std::memchr(start, '\n', available) : nullptr;
    if (newline != nullptr) {
      const auto count = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      piece(start, count);
      begin_ += count + 1;
      return;
    }
    piece(start, available);
    begin_ = end_;
    if (at_end_ || error_ != 0 || !refill()) return;
  }
}

template <class Use>
std::size_t line_reader::take_lines(std::size_t width, std::uint64_t most, Use&& use) {
  const std::size_t stride = width + 1;  // at least 1: a width is 8 x 65535 at most
  if (end_ - begin_ < stride && (at_end_ || error_ != 0 || !refill())) return 0;
  const std::uint64_t whole = (end_ - begin_) / stride;  // NOLINT(clang-analyzer-core.DivideZero)
  const auto lines = static_cast<std::size_t>(whole < most ? whole : most);
  if (lines == 0) return 0;
  const std::size_t used = use(data_ + begin_, lines);
  begin_ += used * stride;
  return used;
}

}  // namespace bitmaptext
