// SPDX-License-Identifier: MIT
#include "c_source/lexer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "io/io.hpp"

namespace bitmaptext::c_source {
namespace {

// 16 stands for no digit: it is at least as large as the bases 8, 10 and 16, so the loop in
// read_literal stops there without a test of its own.
unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

// What is left after one u and one l or ll, in either order, must be nothing. No suffix passes;
// "lL" fails, since a single l is taken and "L" remains.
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

// The text must not be empty, as its first character is read unchecked. Digits are taken while
// they fit the base and the rest must be a suffix: "08" stops at the 8, which is no suffix, so it
// is not valid.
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
    // Tested before the multiplication, which would wrap. With value 1844674407370955161 in base
    // 10, a next digit 5 just fits and a 6 does not. The loop goes on after an overflow so that
    // the suffix is still checked.
    if (got.value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) got.fits = false;
    got.value = got.value * base + digit;
  }
  // "0" is an octal literal of no further digits; "0x" needs one.
  got.valid = (base != 16 || at > first) && valid_suffix(text.substr(at));
  return got;
}

lexer::lexer(int fd, std::size_t read_size, std::function<void()> larger)
    : fd_(fd),
      read_size_(read_size),
      storage_(new char[read_size]),
      capacity_(read_size),
      data_(storage_.get()),
      p_(data_),
      end_(data_),
      larger_(std::move(larger)) {
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // A descriptor may be handed over partway through its file, so only what lies after its
    // position counts.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && at < status.st_size)
      size_hint_ = static_cast<std::uint64_t>(status.st_size - at);
  }
}

// Text before kept_ is dropped, the rest moved to the front of the buffer and one read added after
// it. Pointers into the held text, token texts among them, are no longer valid afterwards, even
// when this returns false after a read.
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
  // Without more room the read would be of 0 bytes, which is taken below for the end of the
  // source.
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
  // base_ + used is all that was read so far, whatever was let go. It only grows, so it crosses
  // read_size_ once: with 100, going from 100 to 101 calls larger_, and later reads do not.
  if (larger_ && base_ + used <= read_size_ && base_ + used + got.bytes > read_size_) larger_();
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
          // Left on the newline, not past it, so that the outer loop counts the line, and
          // note_splice sees line_ before it goes up.
          p_ = static_cast<const char*>(newline);
          note_splice(p_);
          break;
        }
        p_ = end_;
        if (!refill()) return;
      }
    }
  }
}

// To be called before the newline is counted, since line_ is what gets noted. Only the first such
// line is kept.
void lexer::note_splice(const char* newline) {
  if (spliced_line_ != 0) return;
  // What is held starts at the last token or earlier, so the line's end is held back to it.
  const char* p = newline;
  while (p != data_ && (p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\r')) --p;
  if (p != data_ && p[-1] == '\\') spliced_line_ = line_;
}

bool lexer::take_header_name() {
  for (;;) {
    while (p_ != end_ && *p_ != '>' && *p_ != '\n') ++p_;
    if (p_ != end_) break;
    if (!refill()) return false;
  }
  // On failure p_ stays at the newline, which the next skip of blanks then counts.
  if (*p_ != '>') return false;
  ++p_;
  return true;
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
      note_splice(p_);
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
  // Set before the scans, whose refills then hold the token from its first character, however long
  // it grows.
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
      // A string with a backslash, or not closed on its line, gives just its quote as a token;
      // reading resumes right after it.
      go_to({t.offset + 1, t.line});
      t.is = token::type::other;
    }
  } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ';' || c == ',' || c == '=' ||
             c == '#') {
    t.is = token::type::punctuation;
  } else if (c == '\\') {
    // A backslash with only blanks after it on its line joins the next line to it.
    scan([](char s) { return s == ' ' || s == '\t' || s == '\r'; });
    if (p_ != end_ && *p_ == '\n' && spliced_line_ == 0) spliced_line_ = line_;
    go_to({t.offset + 1, t.line});
    t.is = token::type::other;
  } else {
    t.is = token::type::other;
  }
  // Worked out only now, from the offset, because a refill during the scan may have moved the
  // text.
  const char* start = data_ + (t.offset - base_);
  t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return t;
}

bool lexer::take_entry(std::uint64_t* out, std::size_t n) {
  constexpr std::size_t most_digits = 19;  // below 2^64 however they are
  skip_blank();
  // Its longest form, or what is left of the source.
  static_cast<void>(ensure(2 + n * (most_digits + 2)));
  // A local copy, so that p_ passes the entry only when all of it matched; out may be partly
  // written on failure. It is taken after ensure, which can move the buffer.
  const char* p = p_;
  if (p == end_ || *p++ != '{') return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char* const first = p;
    std::uint64_t value = 0;
    for (; p != end_ && is_digit(*p) && p - first < static_cast<std::ptrdiff_t>(most_digits); ++p) {
      value = 10 * value + static_cast<std::uint64_t>(*p - '0');
    }
    // "0" alone, or digits that are not octal; then what ends the number in that form.
    const auto digits = static_cast<std::size_t>(p - first);
    if (digits == 0 || (*first == '0' && digits > 1)) return false;
    const bool last = i + 1 == n;
    // A 20th digit is left unread by the loop above and fails here, as does a comma with no space
    // after it.
    if (last ? p == end_ || *p != '}' : end_ - p < 2 || p[0] != ',' || p[1] != ' ') return false;
    p += last ? 1 : 2;
    out[i] = value;
  }
  p_ = p;
  return true;
}

bool lexer::take_byte_line(std::uint8_t* out, std::size_t room, std::size_t drawn,
                           std::size_t& taken) {
  skip_blank();
  const place start = here();
  // Needed before the line is read: a refill could otherwise let its start go, and go_to(start)
  // would point outside the held text.
  keep_from_here();
  if (read_byte_line(out, room, drawn, taken)) return true;
  go_to(start);
  return false;
}

bool lexer::read_byte_line(std::uint8_t* out, std::size_t room, std::size_t drawn,
                           std::size_t& taken) {
  std::size_t n = 0;
  for (;;) {
    // Six characters are "0xhh," and the one after, which decides how the line goes on. A line
    // with more bytes than room fails here, with out already filled; taken is set only on success.
    if (!ensure(6) || n == room) return false;
    const char* p = p_;
    const unsigned high = hex_digit_values[static_cast<unsigned char>(p[2])];
    const unsigned low = hex_digit_values[static_cast<unsigned char>(p[3])];
    // The two values joined by | exceed 15 as soon as either does, so one comparison checks both
    // digits. For "0x3c," they are 3 and 12, giving 60.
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
    const std::size_t drawing = drawn != 0 ? drawn : 8 * n;
    if (!ensure(3 + drawing + 4)) return false;
    if (std::memcmp(p_, "/* ", 3) != 0 || std::memcmp(p_ + 3 + drawing, " */\n", 4) != 0 ||
        !plain_drawing(p_ + 3, drawing)) {
      return false;
    }
    p_ += 3 + drawing + 4;
    ++line_;
    taken = n;
    return true;
  }
}

}  // namespace bitmaptext::c_source
