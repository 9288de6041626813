// SPDX-License-Identifier: MIT
// The tokens of a C source of pictures (reader.hpp): names, integer literals, strings and
// punctuation, with white space and comments skipped and lines counted, and the first line
// that ends in a backslash, which C joins to the next, noted. The source is read a piece at
// a time from a descriptor. Beside the general next(), readers of the lines of bytes and
// the tables' entries that carray writes (format/c_source_lines.hpp) take them straight
// from the text, so that a large source reads at nearly the speed of its bytes; where the
// text has another form they fail, and the caller goes back and reads it with next().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>

#include "format/c_source_lines.hpp"
#include "pixels/byte_lines.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext::c_source {

struct token {
  enum class type { end, word, number, string, punctuation, other };
  type is = type::end;
  std::string_view text;  // valid until the lexer reads on
  std::uint64_t line = 0;
  std::uint64_t offset = 0;  // in the source
};

// The value of an integer literal, or why it is none: C's decimal, octal and hexadecimal
// forms, with the suffixes u, l and ll in either case and either order.
struct literal {
  bool valid = false;
  bool fits = true;  // within 64 bits
  std::uint64_t value = 0;
};
literal read_literal(std::string_view text);

class lexer {
 public:
  // The source from a descriptor, read_size bytes a read. `larger` is told once, when the
  // source turns out longer than one read.
  lexer(int fd, std::size_t read_size, std::function<void()> larger = {});

  // The next token; an unclosed comment is the end, with unclosed() true. What the
  // token starts at stays held for a go_to until the next call of next() or keep_from_here().
  token next();

  // A place in the source to go back to with go_to: one that next() returned a token at, or
  // one kept with keep_from_here(), until the next of those calls.
  struct place {
    std::uint64_t offset, line;
  };
  place here() const { return {base_ + static_cast<std::uint64_t>(p_ - data_), line_}; }
  void keep_from_here() { kept_ = here().offset; }
  void go_to(place at) {
    p_ = data_ + (at.offset - base_);
    line_ = at.line;
  }

  // Moves past white space and comments.
  void skip_blank() {
    while (p_ != end_ && *p_ == ' ') ++p_;
    if (p_ != end_ && *p_ > ' ' && *p_ != '/') return;
    skip_blank_and_comments();
  }

  // The fast readers, each after any blank: false, having moved anywhere after the last
  // place kept, where the text holds something else.
  // A character.
  bool take(char c) {
    skip_blank();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  // Past the rest of a header's name in #include <...>, its '<' read as a token: false when
  // the line ends first.
  bool take_header_name();

  // An entry of a table as carray writes it: "{", n decimal numbers of at most 19 digits
  // and no leading zero with ", " between them, and "}". Their values to out.
  bool take_entry(std::uint64_t* out, std::size_t n);

  // A line of bytes as carray writes it: "0xhh," each, a space between, and at the end of
  // the line a newline, or a space and a comment of `drawn` characters (0: eight a byte)
  // that ends the line. The bytes go to out, which has room for `room` of them.
  // Where it fails, the lexer is left at the line's start.
  bool take_byte_line(std::uint8_t* out, std::size_t room, std::size_t drawn, std::size_t& taken);
  // Such lines one after another, and between them the lines of one comment that carray
  // writes before each picture. Each line's bytes go to out; after each run of lines with
  // no comment between them, on_lines(bytes, first_line, per_line) says whether to go on.
  // The bytes taken.
  template <class On_lines>
  std::size_t take_byte_lines(std::uint8_t* out, std::size_t room, std::size_t drawn,
                              On_lines on_lines) {
    std::size_t all = 0;
    for (;;) {
      std::size_t n = 0;
      if (!take_byte_line(out + all, room - all, drawn, n)) return all;
      // The lines after it of as many bytes, drawn, are told at once by their length, and
      // so are the comment lines between pictures.
      // Kept in locals: the bytes written could otherwise be any of the members.
      const std::size_t d = drawn != 0 ? drawn : 8 * n;
      const std::size_t length = c_source_lines::drawn_length(n, d);
      const char* p = p_;
      const char* const end = end_;
      std::uint64_t line = line_;
      std::uint64_t first = line - 1;
      std::size_t run = n;
      bool going_on = true;
      for (;;) {
        if (n == 1 && d == 8) {
          const std::size_t got = read_byte_lines(p, static_cast<std::size_t>(end - p),
                                                  out + all + run, room - all - run);
          p += byte_line_length * got;
          line += got;
          run += got;
        } else {
          while (static_cast<std::size_t>(end - p) >= length && room - all - run >= n &&
                 p[0] == ' ' && p[1] == ' ' && drawn_line(p + 2, n, d, out + all + run)) {
            p += length;
            ++line;
            run += n;
          }
        }
        const char* const after = comment_line(p, end);
        if (after == nullptr) break;
        if (run > 0) {
          all += run;
          going_on = on_lines(run, first, n);
          run = 0;
          if (!going_on) break;
        }
        p = after;
        ++line;
        first = line;
      }
      p_ = p;
      line_ = line;
      if (run > 0) {
        all += run;
        going_on = on_lines(run, first, n);
      }
      if (!going_on) return all;
    }
  }

  // How long the source is, where that is known beforehand (a file); 0 otherwise.
  std::uint64_t size_hint() const { return size_hint_; }

  bool unclosed() const { return unclosed_line_ != 0; }
  // The first line read that ends in a backslash, or 0.
  std::uint64_t spliced_line() const { return spliced_line_; }
  std::uint64_t unclosed_line() const { return unclosed_line_; }
  // The errno of a failed read, which ends the source, or 0.
  int error() const { return error_; }

 private:
  static bool is_word_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static bool is_word_char(char c) { return is_word_start(c) || is_digit(c); }
  // True for a character that would make the number before it longer, or no C integer.
  static bool ends_number(char c) { return is_word_char(c) || c == '.'; }

  // At least n characters from here unless the source ends first.
  bool ensure(std::size_t n) {
    while (static_cast<std::size_t>(end_ - p_) < n) {
      if (!refill()) return false;
    }
    return true;
  }
  // More of the source after what is held, the text before the kept place let go; false at
  // its end.
  bool refill();
  void skip_blank_and_comments();
  bool read_byte_line(std::uint8_t* out, std::size_t room, std::size_t drawn, std::size_t& taken);
  void skip_comment();
  // Notes the line when the newline at p ends it in a backslash, blanks after it aside.
  void note_splice(const char* newline);

  // A comment line as carray writes them before each picture, "  /*", no '*' or newline,
  // and "*/" and a newline, at p before end: where it ends, or nullptr.
  static const char* comment_line(const char* p, const char* end) {
    if (end - p < 7 || p[0] != ' ' || p[1] != ' ' || p[2] != '/' || p[3] != '*') return nullptr;
    p = star_or_newline(p + 4, end);
    if (end - p < 3 || p[0] != '*' || p[1] != '/' || p[2] != '\n') return nullptr;
    return p + 3;
  }

  // The first '*' or newline from p on, or end; eight characters at a time.
  static const char* star_or_newline(const char* p, const char* end) {
    for (; end - p >= 8; p += 8) {
      const std::uint64_t word = portable::load_word(p);
      const std::uint64_t marks =
          portable::chars_equal_to(word, '*') | portable::chars_equal_to(word, '\n');
      if (marks != 0) return p + portable::first_marked(marks);
    }
    while (p != end && *p != '*' && *p != '\n') ++p;
    return p;
  }

  // n bytes as "0xhh, " each, then "/* ", d characters without '*' or newline, and " */"
  // and a newline, at p: their bytes to out.
  static bool drawn_line(const char* p, std::size_t n, std::size_t d, std::uint8_t* out) {
    for (std::size_t i = 0; i < n; ++i, p += 6) {
      const unsigned high = hex_digit_values[static_cast<unsigned char>(p[2])];
      const unsigned low = hex_digit_values[static_cast<unsigned char>(p[3])];
      if (p[0] != '0' || p[1] != 'x' || p[4] != ',' || p[5] != ' ' || (high | low) > 15) {
        return false;
      }
      out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (p[0] != '/' || p[1] != '*' || p[2] != ' ') return false;
    p += 3;
    if (!plain_drawing(p, d)) return false;
    p += d;
    return p[0] == ' ' && p[1] == '*' && p[2] == '/' && p[3] == '\n';
  }
  // Whether the d characters at p hold no '*' or newline.
  static bool plain_drawing(const char* p, std::size_t d) {
    std::uint64_t marks = 0;
    std::size_t i = 0;
    for (; i + 8 <= d; i += 8) {
      const std::uint64_t word = portable::load_word(p + i);
      marks |= portable::char_in(word, '*') | portable::char_in(word, '\n');
    }
    for (; i < d; ++i) marks |= p[i] == '*' || p[i] == '\n' ? 1 : 0;
    return marks == 0;
  }

  int fd_ = -1;
  std::size_t read_size_ = 0;
  std::unique_ptr<char[]> storage_;  // for a descriptor
  std::size_t capacity_ = 0;
  const char* data_;  // the held text, which starts at base_ in the source
  const char* p_;
  const char* end_;
  std::uint64_t base_ = 0;
  std::uint64_t kept_ = 0;
  bool ended_ = false;
  int error_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t unclosed_line_ = 0;
  std::uint64_t spliced_line_ = 0;
  std::uint64_t size_hint_ = 0;
  std::function<void()> larger_;
};

}  // namespace bitmaptext::c_source
