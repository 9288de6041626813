// SPDX-License-Identifier: MIT
#include "conversion/c_source_read.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "conversion/buffer_sizes.hpp"
#include "format/bitmap_header.hpp"
#include "io/io.hpp"
#include "pixels/layouts.hpp"

namespace bitmaptext {
namespace {

using kind = c_source_refusal::kind;
using want = c_source_refusal::want;

constexpr std::size_t found_shown = 40;

struct token {
  enum class type { end, word, number, string, punctuation, other };
  type is = type::end;
  std::string_view text;
  std::uint64_t line = 0;
};

bool is_word_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_word_char(char c) {
  return is_word_start(c) || is_digit(c);
}

// The value of an integer literal, or why it is none: C's decimal, octal and hexadecimal
// forms, with the suffixes u, l and ll in either case and either order.
struct literal {
  bool valid = false;
  bool fits = true;  // within 64 bits
  std::uint64_t value = 0;
};

int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

bool valid_suffix(std::string_view s) {
  const auto take_u = [&] {
    if (!s.empty() && (s[0] == 'u' || s[0] == 'U')) return s.remove_prefix(1), true;
    return false;
  };
  const auto take_l = [&] {
    if (s.starts_with("ll") || s.starts_with("LL")) return s.remove_prefix(2), true;
    if (!s.empty() && (s[0] == 'l' || s[0] == 'L')) return s.remove_prefix(1), true;
    return false;
  };
  if (take_u()) {
    take_l();
  } else if (take_l()) {
    take_u();
  }
  return s.empty();
}

literal read_literal(std::string_view text) {
  literal got;
  unsigned base = 10;
  std::size_t at = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16, at = 2;
  } else if (text[0] == '0') {
    base = 8, at = 1;
  }
  const std::size_t first = at;
  for (; at < text.size(); ++at) {
    const int d = digit_value(text[at]);
    if (d >= static_cast<int>(base)) break;
    const auto digit = static_cast<std::uint64_t>(d);
    if (got.value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) got.fits = false;
    got.value = got.value * base + digit;
  }
  // "0" is an octal literal of no further digits; "0x" needs one.
  got.valid = (base != 16 || at > first) && valid_suffix(text.substr(at));
  return got;
}

// The source's tokens, its comments and white space skipped.
class lexer {
 public:
  lexer(const char* text, std::size_t size) : p_(text), end_(text + size) {}

  // The next token; an unclosed comment is the end, with unclosed() true.
  token next() {
    skip_blank();
    token t{token::type::end, {}, line_};
    if (p_ == end_) return t;
    const char* start = p_;
    const char c = *p_;
    if (is_word_start(c)) {
      while (p_ < end_ && is_word_char(*p_)) ++p_;
      t.is = token::type::word;
    } else if (is_digit(c)) {
      // The whole of what C would read as one number, so that "0x1g" is refused whole.
      while (p_ < end_ && (is_word_char(*p_) || *p_ == '.')) ++p_;
      t.is = token::type::number;
    } else if (c == '"') {
      ++p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\n' && *p_ != '\\') ++p_;
      if (p_ < end_ && *p_ == '"') {
        ++p_;
        t.is = token::type::string;
      } else {
        p_ = start + 1;
        t.is = token::type::other;
      }
    } else if (std::strchr("{}[];,=", c) != nullptr && c != '\0') {
      ++p_;
      t.is = token::type::punctuation;
    } else {
      ++p_;
      t.is = token::type::other;
    }
    t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return t;
  }

  bool unclosed() const { return unclosed_line_ != 0; }
  std::uint64_t unclosed_line() const { return unclosed_line_; }
  const char* place() const { return p_; }
  std::uint64_t line() const { return line_; }
  void go_to(const char* place, std::uint64_t line) { p_ = place, line_ = line; }

 private:
  void count_lines(const char* from, const char* to) {
    while (from < to) {
      const void* newline = std::memchr(from, '\n', static_cast<std::size_t>(to - from));
      if (newline == nullptr) return;
      ++line_;
      from = static_cast<const char*>(newline) + 1;
    }
  }

  void skip_blank() {
    while (p_ < end_) {
      const char c = *p_;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++p_;
      } else if (c == '\n') {
        ++p_, ++line_;
      } else if (c == '/' && end_ - p_ >= 2 && p_[1] == '*') {
        const char* close = p_ + 2;
        for (;;) {
          const void* star = std::memchr(close, '*', static_cast<std::size_t>(end_ - close));
          if (star == nullptr) {
            unclosed_line_ = line_;
            count_lines(p_, end_);
            p_ = end_;
            return;
          }
          close = static_cast<const char*>(star) + 1;
          if (close < end_ && *close == '/') break;
        }
        count_lines(p_, close);
        p_ = close + 1;
      } else if (c == '/' && end_ - p_ >= 2 && p_[1] == '/') {
        const void* newline = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
        p_ = newline ? static_cast<const char*>(newline) : end_;
      } else {
        return;
      }
    }
  }

  const char* p_;
  const char* end_;
  std::uint64_t line_ = 1;
  std::uint64_t unclosed_line_ = 0;
};

struct entry {
  std::uint64_t rows, row_bytes, offset;
  bitmap_header header;
  std::uint64_t line;
};

// What the source says, as read.
struct source {
  byte_layout layout = byte_layout::rows;
  std::uint64_t layout_line = 0;
  std::vector<std::uint8_t> bytes;
  const char* bytes_start = nullptr;  // just after the bytes' "{", to find a byte's line
  std::uint64_t bytes_start_line = 0;
  std::uint64_t bytes_end_line = 0;  // the line of their "}"
  std::vector<entry> pictures;
  std::uint64_t count = 0;
  std::uint64_t count_line = 0;
};

// The grammar of the source, one declaration after another, each a sequence of exact
// tokens, names, numbers and lists.
class parser {
 public:
  parser(const char* text, std::size_t size) : in_(text, size) { advance(); }

  bool parse(source& s) {
    return struct_declaration() && extern_declarations() && layout_definition(s) &&
           bytes_definition(s) && pictures_definition(s) && count_definition(s) && expect_end();
  }

  c_source_refusal& refusal() { return refused_; }
  lexer& in() { return in_; }

 private:
  void advance() { current_ = in_.next(); }

  // Refuses here, with what was found: the current token, or an unclosed comment.
  bool refuse(kind what, want wanted = want::token, std::string_view wanted_token = {}) {
    if (in_.unclosed() && current_.is == token::type::end) {
      refused_.what = kind::unclosed_comment;
      refused_.line = in_.unclosed_line();
      return false;
    }
    refused_.what = what;
    refused_.line = current_.line;
    refused_.wanted = wanted;
    refused_.token = wanted_token;
    refused_.found = std::string(current_.text.substr(0, found_shown));
    return false;
  }

  bool expect(std::string_view exact) {
    if (current_.is == token::type::end || current_.text != exact) {
      return refuse(kind::unexpected, want::token, exact);
    }
    advance();
    return true;
  }

  bool expect_words(std::initializer_list<std::string_view> words) {
    return std::all_of(words.begin(), words.end(), [&](std::string_view w) { return expect(w); });
  }

  // A name NAME + suffix; the first fixes NAME for all the others.
  bool expect_name(std::string_view suffix) {
    const std::string_view text = current_.text;
    const bool fits = current_.is == token::type::word && text.size() > suffix.size() &&
                      text.ends_with(suffix) &&
                      (name_.empty() || text.substr(0, text.size() - suffix.size()) == name_);
    if (!fits) return refuse(kind::unexpected, want::name, suffix);
    if (name_.empty()) name_ = text.substr(0, text.size() - suffix.size());
    advance();
    return true;
  }

  bool number(std::uint64_t limit, std::uint64_t& value) {
    if (current_.is != token::type::number) return refuse(kind::unexpected, want::number);
    const literal got = read_literal(current_.text);
    if (!got.valid) return refuse(kind::not_a_number);
    if (!got.fits || got.value > limit) {
      refuse(kind::too_large);
      refused_.limit = limit;
      return false;
    }
    value = got.value;
    advance();
    return true;
  }

  // After a list's item: its ",", or its "}" (left for the caller). True when it goes on.
  bool list_goes_on(bool& failed) {
    if (current_.is == token::type::punctuation && current_.text == ",") {
      advance();
      return !(current_.is == token::type::punctuation && current_.text == "}");
    }
    if (current_.is == token::type::punctuation && current_.text == "}") return false;
    failed = !refuse(kind::unexpected, want::token, ",");
    return false;
  }

  bool at_close() const { return current_.is == token::type::punctuation && current_.text == "}"; }

  bool struct_declaration() {
    return expect("struct") && expect_name("_picture") && expect("{") &&
           expect_words({"unsigned", "short", "rows",   ";", "unsigned", "short", "row_bytes", ";",
                         "unsigned", "long",  "offset", ";", "unsigned", "short", "header",    "[",
                         "8",        "]",     ";",      "}", ";"});
  }

  bool extern_declarations() {
    return expect_words({"extern", "const", "char"}) && expect_name("_layout") &&
           expect_words({"[", "]", ";", "extern", "const", "unsigned", "char"}) &&
           expect_name("_bytes") && expect_words({"[", "]", ";", "extern", "const", "struct"}) &&
           expect_name("_picture") && expect_name("_pictures") &&
           expect_words({"[", "]", ";", "extern", "const", "unsigned", "long"}) &&
           expect_name("_count") && expect(";");
  }

  bool layout_definition(source& s) {
    if (!(expect_words({"const", "char"}) && expect_name("_layout") &&
          expect_words({"[", "]", "="}))) {
      return false;
    }
    if (current_.is != token::type::string) return refuse(kind::unexpected, want::string);
    const std::string_view name = current_.text.substr(1, current_.text.size() - 2);
    const std::optional<byte_layout> layout = layout_named(name);
    if (!layout) {
      refuse(kind::unknown_layout);
      refused_.found = std::string(name.substr(0, found_shown));
      return false;
    }
    s.layout = *layout;
    s.layout_line = current_.line;
    advance();
    return expect(";");
  }

  bool bytes_definition(source& s) {
    if (!(expect_words({"const", "unsigned", "char"}) && expect_name("_bytes") &&
          expect_words({"[", "]", "="}))) {
      return false;
    }
    s.bytes_start = in_.place();
    s.bytes_start_line = in_.line();
    if (!expect("{")) return false;
    bool failed = false;
    do {
      std::uint64_t value = 0;
      if (!number(255, value)) return false;
      s.bytes.push_back(static_cast<std::uint8_t>(value));
    } while (list_goes_on(failed));
    if (failed) return false;
    s.bytes_end_line = current_.line;
    return expect("}") && expect(";");
  }

  bool picture_entry(source& s) {
    entry e{};
    e.line = current_.line;
    if (!(expect("{") && number(65535, e.rows) && expect(",") && number(65535, e.row_bytes) &&
          expect(",") && number(std::numeric_limits<std::uint64_t>::max(), e.offset) &&
          expect(",") && expect("{"))) {
      return false;
    }
    for (std::size_t w = 0; w < header_words; ++w) {
      std::uint64_t word = 0;
      if (w != 0 && !expect(",")) return false;
      if (!number(65535, word)) return false;
      e.header.words[w] = static_cast<std::uint16_t>(word);
    }
    if (current_.is == token::type::punctuation && current_.text == ",") advance();
    if (!(expect("}"))) return false;
    if (current_.is == token::type::punctuation && current_.text == ",") advance();
    if (!expect("}")) return false;
    s.pictures.push_back(e);
    return true;
  }

  bool pictures_definition(source& s) {
    if (!(expect_words({"const", "struct"}) && expect_name("_picture") &&
          expect_name("_pictures") && expect_words({"[", "]", "=", "{"}))) {
      return false;
    }
    bool failed = false;
    do {
      if (!picture_entry(s)) return false;
    } while (list_goes_on(failed));
    return !failed && expect("}") && expect(";");
  }

  bool count_definition(source& s) {
    if (!(expect_words({"const", "unsigned", "long"}) && expect_name("_count") && expect("="))) {
      return false;
    }
    s.count_line = current_.line;
    return number(std::numeric_limits<std::uint64_t>::max(), s.count) && expect(";");
  }

  bool expect_end() {
    if (current_.is == token::type::end && !in_.unclosed()) return true;
    return refuse(kind::unexpected, want::end);
  }

  lexer in_;
  token current_;
  std::string_view name_;
  c_source_refusal refused_;
};

// The line of byte `index` of the bytes, found again by reading them to it.
std::uint64_t line_of_byte(const char* text, std::size_t size, const source& s, std::size_t index) {
  lexer in(text, size);
  in.go_to(s.bytes_start, s.bytes_start_line);
  std::size_t seen = 0;
  for (token t = in.next(); t.is != token::type::end; t = in.next()) {
    if (t.is == token::type::number && seen++ == index) return t.line;
  }
  return s.bytes_end_line;
}

c_source_refusal refusal(kind what, std::uint64_t line) {
  c_source_refusal r;
  r.what = what;
  r.line = line;
  return r;
}

// The checks that the parts of a parsed source agree.
c_source_refusal check(const char* text, std::size_t size, const source& s,
                       std::optional<byte_layout> asked) {
  if (asked && *asked != s.layout) {
    c_source_refusal r = refusal(kind::other_layout, s.layout_line);
    r.found = std::string(layout_name(s.layout));
    r.layout = *asked;
    return r;
  }
  const std::size_t listed = s.pictures.size();
  if (s.count != listed && !(s.count == 0 && listed == 1)) {
    c_source_refusal r = refusal(kind::count_differs, s.count_line);
    r.value = s.count, r.expected = listed;
    return r;
  }
  if (s.count == 0) {
    const entry& e = s.pictures[0];
    const bool zero = e.rows == 0 && e.row_bytes == 0 && e.offset == 0 &&
                      std::all_of(e.header.words.begin(), e.header.words.end(),
                                  [](std::uint16_t w) { return w == 0; });
    if (!zero) return refusal(kind::entry_not_zero, e.line);
  }
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < s.count; ++i) {
    const entry& e = s.pictures[i];
    c_source_refusal r;
    if (e.rows != e.header.row_count()) {
      r = refusal(kind::rows_differ, e.line);
      r.value = e.rows, r.expected = e.header.row_count();
    } else if (e.row_bytes != e.header.row_bytes()) {
      r = refusal(kind::row_bytes_differ, e.line);
      r.value = e.row_bytes, r.expected = e.header.row_bytes();
    } else if (e.offset != offset) {
      r = refusal(kind::offset_differs, e.line);
      r.value = e.offset, r.expected = offset;
    }
    if (r) {
      r.picture = i;
      return r;
    }
    offset += layout_size(s.layout, e.rows, e.row_bytes);
  }
  // C has no empty arrays: bytes for no pixels are one 0.
  const std::uint64_t expected = std::max<std::uint64_t>(offset, 1);
  if (s.bytes.size() < expected) {
    c_source_refusal r = refusal(kind::too_few_bytes, s.bytes_end_line);
    r.value = s.bytes.size(), r.expected = expected;
    return r;
  }
  if (s.bytes.size() > expected) {
    c_source_refusal r = refusal(kind::too_many_bytes,
                                 line_of_byte(text, size, s, static_cast<std::size_t>(expected)));
    r.expected = expected;
    return r;
  }
  if (offset == 0 && s.bytes[0] != 0) {
    return refusal(kind::byte_not_zero, line_of_byte(text, size, s, 0));
  }
  if (is_row_layout(s.layout)) return {};
  std::vector<std::uint8_t> rows;
  for (std::size_t i = 0; i < s.count; ++i) {
    const entry& e = s.pictures[i];
    const auto at = static_cast<std::size_t>(e.offset);
    rows.resize(static_cast<std::size_t>(e.rows * e.row_bytes));
    const std::size_t stray =
        from_layout(s.layout, s.bytes.data() + at, static_cast<std::size_t>(e.rows),
                    static_cast<std::size_t>(e.row_bytes), rows.data());
    if (stray != no_stray_pixel) {
      c_source_refusal r = refusal(kind::stray_pixel, line_of_byte(text, size, s, at + stray));
      r.picture = i, r.value = at + stray;
      return r;
    }
  }
  return {};
}

void write_file(const source& s, output_stream& out) {
  std::vector<std::uint8_t> rows;
  for (std::size_t i = 0; i < s.count && !out.failed(); ++i) {
    const entry& e = s.pictures[i];
    std::uint8_t header[header_bytes];
    for (std::size_t w = 0; w < header_words; ++w) write_word(e.header.words[w], header + 2 * w);
    out.write(header, header_bytes);
    const auto size = static_cast<std::size_t>(e.rows * e.row_bytes);
    const std::uint8_t* bytes = s.bytes.data() + e.offset;
    if (s.layout != byte_layout::rows) {
      rows.resize(size);
      from_layout(s.layout, bytes, static_cast<std::size_t>(e.rows),
                  static_cast<std::size_t>(e.row_bytes), rows.data());
      bytes = rows.data();
    }
    out.write(bytes, size);
  }
}

// A descriptor's whole input: a regular file read at its size, anything else into a buffer
// that grows geometrically, left uninitialized since the reads fill it.
struct whole_input {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  int error = 0;  // the errno of a failed read, or 0
};

whole_input read_whole(int fd, std::size_t read_size) {
  whole_input in;
  struct stat status;
  std::size_t capacity = std::size_t{1} << 16;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    // One byte more than the file holds, so that the read which finds its end needs no room.
    capacity = static_cast<std::size_t>(status.st_size) + 1;
  }
  in.data.reset(new char[capacity]);
  for (;;) {
    if (in.size == capacity) {
      std::unique_ptr<char[]> grown(new char[2 * capacity]);
      std::memcpy(grown.get(), in.data.get(), in.size);
      in.data = std::move(grown);
      capacity *= 2;
    }
    const std::size_t room = std::min(read_size, capacity - in.size);
    const read_result got = read_some(fd, in.data.get() + in.size, room);
    in.size += got.bytes;
    in.error = got.error;
    if (got.error != 0 || got.bytes == 0) return in;
  }
}

}  // namespace

c_source_outcome read_c_source(const char* text, std::size_t size, output_stream& out,
                               std::optional<byte_layout> layout) {
  source s;
  parser reading(text, size);
  if (!reading.parse(s)) return {{}, reading.refusal()};
  if (c_source_refusal refused = check(text, size, s, layout)) return {{}, refused};
  write_file(s, out);
  return {};
}

c_source_outcome read_c_source(int in_fd, int out_fd, std::optional<byte_layout> layout,
                               const io_options& options) {
  // A regular file is read whole in one call where the system allows.
  const whole_input text =
      read_whole(in_fd, options.read ? options.read : std::numeric_limits<int>::max());
  if (text.error != 0) return {failure::read(text.error), {}};
  output_stream out(out_fd, options.write ? options.write : encode_write_size, options.write_call);
  c_source_outcome outcome = read_c_source(text.data.get(), text.size, out, layout);
  if (!out.flush() && !outcome.refused) outcome.failed = failure::write(out.error());
  return outcome;
}

}  // namespace bitmaptext
