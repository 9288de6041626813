// SPDX-License-Identifier: MIT
#include "conversion/c_source_lexer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "io/io.hpp"

namespace bitmaptext::c_source {
namespace {

unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

bool valid_suffix(std::string_view s) {
  const auto take_u = [&] {
    if (s.empty() || (s[0] != 'u' && s[0] != 'U')) return false;
    s.remove_prefix(1);
    return true;
  };
  const auto take_l = [&] {
    if (s.starts_with("ll") || s.starts_with("LL")) {
      s.remove_prefix(2);
      return true;
    }
    if (s.empty() || (s[0] != 'l' && s[0] != 'L')) return false;
    s.remove_prefix(1);
    return true;
  };
  if (take_u()) {
    take_l();
  } else if (take_l()) {
    take_u();
  }
  return s.empty();
}

}  // namespace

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
    const unsigned digit = digit_value(text[at]);
    if (digit >= base) break;
    if (got.value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) got.fits = false;
    got.value = got.value * base + digit;
  }
  // "0" is an octal literal of no further digits; "0x" needs one.
  got.valid = (base != 16 || at > first) && valid_suffix(text.substr(at));
  return got;
}

lexer::lexer(int fd, std::size_t read_size)
    : fd_(fd),
      read_size_(read_size),
      storage_(new char[read_size]),
      capacity_(read_size),
      data_(storage_.get()),
      p_(data_),
      end_(data_) {
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && at < status.st_size)
      size_hint_ = static_cast<std::uint64_t>(status.st_size - at);
  }
}

lexer::lexer(const char* text, std::size_t size)
    : data_(text), p_(text), end_(text + size), ended_(true), size_hint_(size) {}

bool lexer::refill() {
  if (ended_) return false;
  const auto held = static_cast<std::size_t>(end_ - data_);
  const auto let_go = static_cast<std::size_t>(kept_ - base_);
  const auto at = static_cast<std::size_t>(p_ - data_);
  char* const storage = storage_.get();
  if (let_go > 0) {
    std::memmove(storage, storage + let_go, held - let_go);
    base_ += let_go;
  }
  std::size_t used = held - let_go;
  if (used == capacity_) {
    // What is kept fills the buffer: a token or a comment longer than it.
    std::unique_ptr<char[]> grown(new char[2 * capacity_]);
    std::memcpy(grown.get(), storage, used);
    storage_ = std::move(grown);
    capacity_ *= 2;
  }
  const read_result got =
      read_some(fd_, storage_.get() + used, std::min(read_size_, capacity_ - used));
  if (got.error != 0) error_ = got.error;
  ended_ = got.bytes == 0;
  used += got.bytes;
  data_ = storage_.get();
  p_ = data_ + (at - let_go);
  end_ = data_ + used;
  return got.bytes > 0;
}

void lexer::skip_blank_and_comments() {
  for (;;) {
    if (p_ == end_ && !refill()) return;
    const char c = *p_;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n') {
      line_ += c == '\n' ? 1 : 0;
      ++p_;
      continue;
    }
    // Anything but "/*" and "//" ends the blank.
    const bool comment = c == '/' && ensure(2) && (p_[1] == '*' || p_[1] == '/');
    if (!comment) return;
    if (p_[1] == '*') {
      skip_comment();
    } else {
      for (;;) {
        const void* newline = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
        if (newline != nullptr) {
          p_ = static_cast<const char*>(newline);
          break;
        }
        p_ = end_;
        if (!refill()) return;
      }
    }
  }
}

// From "/*" past its "*/", from one '*' or newline to the next.
void lexer::skip_comment() {
  const std::uint64_t opened = line_;
  p_ += 2;
  for (;;) {
    p_ = star_or_newline(p_, end_);
    if (p_ == end_) {
      if (refill()) continue;
      unclosed_line_ = opened;
      return;
    }
    if (*p_ == '\n') {
      ++line_;
    } else if (*p_ == '*' && ensure(2) && p_[1] == '/') {
      p_ += 2;
      return;
    }
    ++p_;
  }
}

token lexer::next() {
  skip_blank();
  kept_ = here().offset;
  token t{token::type::end, {}, line_, kept_};
  if (!ensure(1)) return t;
  const auto scan = [&](auto more) {
    for (;;) {
      while (p_ < end_ && more(*p_)) ++p_;
      if (p_ < end_ || !refill()) return;
    }
  };
  const char c = *p_++;
  if (is_word_start(c)) {
    scan(is_word_char);
    t.is = token::type::word;
  } else if (is_digit(c)) {
    // The whole of what C would read as one number, so that "0x1g" is refused whole.
    scan(ends_number);
    t.is = token::type::number;
  } else if (c == '"') {
    scan([](char s) { return s != '"' && s != '\n' && s != '\\'; });
    if (p_ < end_ && *p_ == '"') {
      ++p_;
      t.is = token::type::string;
    } else {
      go_to({t.offset + 1, t.line});
      t.is = token::type::other;
    }
  } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ';' || c == ',' || c == '=') {
    t.is = token::type::punctuation;
  } else {
    t.is = token::type::other;
  }
  const char* start = data_ + (t.offset - base_);
  t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return t;
}

// The longest comment after an entry that a line of the table is read fast with.
constexpr std::size_t longest_entry_comment = 40;
// What a line of the table is read from, at least: "  ", an entry of at most 121 characters
// (three numbers of 19 digits, eight of 5, and what is between them), the 21 characters a
// number refused for its size may be read to, and the comment and newline after it.
constexpr std::size_t entry_line_window = 256;

bool lexer::take_entry_line(std::uint64_t (&numbers)[11], const std::uint64_t (&limits)[11]) {
  if (!ensure(entry_line_window)) return false;
  // The first line's indent is gone with the blank before it.
  const char* p = p_;
  if (p[0] == ' ' && p[1] == ' ') p += 2;
  const char* const entry = p;
  p = entry_like_last(entry, numbers, limits[2]);
  if (p == nullptr) p = read_entry(entry, numbers, limits);
  if (p == nullptr) return false;
  if (p[0] != ',' || p[1] != ' ' || p[2] != '/' || p[3] != '*') return false;
  // The comment's end within its longest, which the window holds.
  p = star_or_newline(p + 4, p + longest_entry_comment);
  if (p[0] != '*' || p[1] != '/' || p[2] != '\n') return false;
  p_ = p + 3;
  ++line_;
  return true;
}

// An entry at p, within the window of its line, read number by number: where it ends, or
// nullptr.
const char* lexer::read_entry(const char* p, std::uint64_t (&numbers)[11],
                              const std::uint64_t (&limits)[11]) {
  const char* const start = p;
  if (*p++ != '{') return nullptr;
  std::size_t offset_from = 0, offset_to = 0;
  for (std::size_t i = 0; i < 11; ++i) {
    if (i == 3) {
      if (*p++ != '{') return nullptr;
    }
    const char* first = p;
    std::uint64_t n = 0;
    while (is_digit(*p) && p - first < 19) n = n * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == first || (*first == '0' && p - first > 1) || ends_number(*p) || n > limits[i]) {
      return nullptr;
    }
    numbers[i] = n;
    if (i == 2) {
      offset_from = static_cast<std::size_t>(first - start);
      offset_to = static_cast<std::size_t>(p - start);
    }
    if (i < 10) {
      if (p[0] != ',' || p[1] != ' ') return nullptr;
      p += 2;
    }
  }
  if (p[0] != '}' || p[1] != '}') return nullptr;
  p += 2;
  last_entry_.size = static_cast<std::size_t>(p - start);
  std::memcpy(last_entry_.text.data(), start, last_entry_.size);
  last_entry_.offset_from = offset_from, last_entry_.offset_to = offset_to;
  std::memcpy(last_entry_.numbers, numbers, sizeof numbers);
  return p;
}

// An entry at p, within the window of its line, that is the last one read whole but for its
// offset: where it ends, or nullptr.
const char* lexer::entry_like_last(const char* at, std::uint64_t (&numbers)[11],
                                   std::uint64_t offset_limit) const {
  const entry_memo& last = last_entry_;
  if (last.size == 0 || !portable::same_chars(at, last.text.data(), last.offset_from)) {
    return nullptr;
  }
  const char* p = at + last.offset_from;
  const char* const first = p;
  const portable::leading_decimal lead = portable::read_leading_decimal(p);
  std::uint64_t offset = lead.value;
  p += lead.digits;
  while (is_digit(*p) && p - first < 19) offset = offset * 10 + static_cast<unsigned>(*p++ - '0');
  // What follows the offset starts with its comma, so a longer number is no match.
  const std::size_t rest = last.size - last.offset_to;
  if (p == first || (*first == '0' && p - first > 1) || offset > offset_limit ||
      !portable::same_chars(p, last.text.data() + last.offset_to, rest)) {
    return nullptr;
  }
  std::memcpy(numbers, last.numbers, sizeof numbers);
  numbers[2] = offset;
  return p + rest;
}

bool lexer::take_byte_line(std::uint8_t* out, std::size_t room, std::size_t& taken) {
  skip_blank();
  const place start = here();
  keep_from_here();
  if (read_byte_line(out, room, taken)) return true;
  go_to(start);
  return false;
}

bool lexer::read_byte_line(std::uint8_t* out, std::size_t room, std::size_t& taken) {
  std::size_t n = 0;
  for (;;) {
    if (!ensure(6) || n == room) return false;
    const char* p = p_;
    const unsigned high = hex_digit_values[static_cast<unsigned char>(p[2])];
    const unsigned low = hex_digit_values[static_cast<unsigned char>(p[3])];
    if (p[0] != '0' || p[1] != 'x' || p[4] != ',' || (high | low) > 15) return false;
    out[n++] = static_cast<std::uint8_t>(high << 4 | low);
    p_ += 5;
    if (p[5] == '\n') {
      ++p_, ++line_;
      taken = n;
      return true;
    }
    if (p[5] != ' ') return false;
    ++p_;
    if (!ensure(2)) return false;
    if (p_[0] == '0' && p_[1] == 'x') continue;
    // The drawing: " */" and the newline after it, and no '*' or newline before.
    const std::size_t drawing = 8 * n;
    if (!ensure(3 + drawing + 4)) return false;
    if (std::memcmp(p_, "/* ", 3) != 0 || std::memcmp(p_ + 3 + drawing, " */\n", 4) != 0) {
      return false;
    }
    bool plain = true;
    for (std::size_t i = 0; i < drawing; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p_ + 3 + i, 8);
      plain &= (portable::char_in(word, '*') | portable::char_in(word, '\n')) == 0;
    }
    if (!plain) return false;
    p_ += 3 + drawing + 4;
    ++line_;
    taken = n;
    return true;
  }
}

}  // namespace bitmaptext::c_source
