// SPDX-License-Identifier: MIT
#include "conversion/c_source_read.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "conversion/buffer_sizes.hpp"
#include "conversion/c_source_lexer.hpp"
#include "format/bitmap_header.hpp"
#include "io/io.hpp"
#include "pixels/layouts.hpp"

namespace bitmaptext {
namespace {

using kind = c_source_refusal::kind;
using want = c_source_refusal::want;
using c_source::lexer;
using c_source::token;

constexpr std::size_t found_shown = 40;
// The source's reads: 128 KiB stays in the L2 cache while it is parsed.
constexpr std::size_t c_source_read_size = std::size_t{1} << 17;
constexpr std::uint64_t any_number = std::numeric_limits<std::uint64_t>::max();

// Pictures alike one after another, as the glyphs of a font mostly are: their header, and
// how many have it.
struct picture_run {
  bitmap_header header;
  std::uint64_t count = 0;
};

struct entry {
  std::uint64_t rows = 0, row_bytes = 0, offset = 0;
  bitmap_header header;
  std::uint64_t line = 0;
};

// Where a picture's bytes may set pixels: in pages and columns, the last band's bytes hold
// only the picture's rows that are left.
struct picture_bytes {
  std::uint64_t start = 0, end = 0;
  std::uint64_t bands = 0;      // bytes of 8 rows a column
  std::uint64_t last_band = 0;  // pages: where the last page starts
  unsigned inside = 0xFF;       // the bits of a last band's byte that lie in the picture
};

// The grammar of the source, one declaration after another, each a sequence of exact
// tokens, names, numbers and lists; the parts are checked against each other as they come.
class parser {
 public:
  template <class... Source>
  parser(std::optional<byte_layout> asked, Source... source) : in_(source...), asked_(asked) {
    advance();
  }

  bool parse() {
    return struct_declaration() && extern_declarations() && layout_definition() &&
           count_definition() && pictures_definition() && bytes_definition() && expect_end();
  }

  const c_source_refusal& refusal() const { return refused_; }
  int read_error() const { return in_.error(); }
  byte_layout layout() const { return layout_; }
  const std::vector<picture_run>& pictures() const { return runs_; }
  std::uint64_t count() const { return count_; }
  const std::uint8_t* bytes() const { return bytes_.data(); }

 private:
  void advance() { current_ = in_.next(); }

  bool is(std::string_view punctuation) const {
    return current_.is == token::type::punctuation && current_.text == punctuation;
  }

  // Refuses at the current token, as what was found; the end of a source with an unclosed
  // comment is refused as that.
  bool refuse(kind what) {
    if (in_.unclosed() && current_.is == token::type::end) {
      refused_.what = kind::unclosed_comment;
      refused_.line = in_.unclosed_line();
      return false;
    }
    refused_.what = what;
    refused_.line = current_.line;
    refused_.found = std::string(current_.text.substr(0, found_shown));
    return false;
  }
  // Refuses parts that disagree, at `line`. The current token may be long gone, read past
  // by the fast readers: nothing of it is kept.
  bool refuse(kind what, std::uint64_t line) {
    refused_.what = what;
    refused_.line = line;
    return false;
  }
  bool refuse_unexpected(want wanted, std::string_view wanted_token = {}) {
    refused_.wanted = wanted;
    refused_.token = wanted_token;
    return refuse(kind::unexpected);
  }

  bool expect(std::string_view exact) {
    if (current_.is == token::type::end || current_.text != exact) {
      return refuse_unexpected(want::token, exact);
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
    if (!fits) return refuse_unexpected(want::name, suffix);
    if (name_.empty()) name_ = text.substr(0, text.size() - suffix.size());
    advance();
    return true;
  }

  bool number(std::uint64_t limit, std::uint64_t& value) {
    if (current_.is != token::type::number) return refuse_unexpected(want::number);
    const c_source::literal got = c_source::read_literal(current_.text);
    if (!got.valid) return refuse(kind::not_a_number);
    if (!got.fits || got.value > limit) {
      refused_.limit = limit;
      return refuse(kind::too_large);
    }
    value = got.value;
    advance();
    return true;
  }

  // After a list's item: its ",", or its "}" (left for the caller). True when it goes on.
  bool list_goes_on(bool& failed) {
    if (is(",")) {
      advance();
      return !is("}");
    }
    if (is("}")) return false;
    failed = !refuse_unexpected(want::token, ",");
    return false;
  }

  // What a fast reader took: nothing, an item, or items and the comma after the last.
  enum class taken { nothing, item, through_comma };

  // A list of at least one item, "{" already read: items and commas, a comma allowed after
  // the last, up to the "}". Each item is read by `fast` straight from the text where it
  // has the form carray writes, and by `general`, token by token, where not; either may
  // refuse the source.
  template <class Fast, class General>
  bool read_list(Fast fast, General general) {
    std::size_t items = 0;
    bool failed = false;
    for (;;) {
      bool after_item = false;
      if (current_.is != token::type::end) {
        in_.go_to({current_.offset, current_.line});
        for (;;) {
          in_.skip_blank();
          const lexer::place at = in_.here();
          in_.keep_from_here();
          const taken got = fast();
          if (refused_) return false;
          if (got == taken::nothing) {
            in_.go_to(at);
            break;
          }
          ++items, after_item = got == taken::item;
          if (!after_item) continue;
          in_.skip_blank();
          const lexer::place comma = in_.here();
          in_.keep_from_here();
          if (!in_.take(',')) {
            in_.go_to(comma);
            break;
          }
          after_item = false;
        }
        advance();
      }
      if (!after_item) {
        if (items > 0 && is("}")) break;
        if (!general()) return false;
        ++items;
      }
      if (!list_goes_on(failed)) break;
    }
    return !failed;
  }

  bool struct_declaration() {
    return expect("struct") && expect_name("_picture") && expect("{") &&
           expect_words({"unsigned", "short", "rows",   ";", "unsigned", "short", "row_bytes", ";",
                         "unsigned", "long",  "offset", ";", "unsigned", "short", "header",    "[",
                         "8",        "]",     ";",      "}", ";"});
  }

  bool extern_declarations() {
    return expect_words({"extern", "const", "char"}) && expect_name("_layout") &&
           expect_words({"[", "]", ";", "extern", "const", "unsigned", "long"}) &&
           expect_name("_count") && expect_words({";", "extern", "const", "struct"}) &&
           expect_name("_picture") && expect_name("_pictures") &&
           expect_words({"[", "]", ";", "extern", "const", "unsigned", "char"}) &&
           expect_name("_bytes") && expect_words({"[", "]", ";"});
  }

  bool layout_definition() {
    if (!(expect_words({"const", "char"}) && expect_name("_layout") &&
          expect_words({"[", "]", "="}))) {
      return false;
    }
    if (current_.is != token::type::string) return refuse_unexpected(want::string);
    const std::string_view name = current_.text.substr(1, current_.text.size() - 2);
    const std::optional<byte_layout> layout = layout_named(name);
    if (!layout) {
      refuse(kind::unknown_layout);
      refused_.found = std::string(name.substr(0, found_shown));
      return false;
    }
    if (asked_ && *asked_ != *layout) {
      refuse(kind::other_layout);
      refused_.found = std::string(layout_name(*layout));
      refused_.layout = *asked_;
      return false;
    }
    layout_ = *layout;
    advance();
    return expect(";");
  }

  bool count_definition() {
    if (!(expect_words({"const", "unsigned", "long"}) && expect_name("_count") && expect("="))) {
      return false;
    }
    count_line_ = current_.line;
    if (!number(any_number, count_)) return false;
    return expect(";");
  }

  // An entry's numbers agree with its header and with the pictures before it.
  bool check_entry(const entry& e) {
    const std::uint64_t index = listed_;
    refused_.picture = index;
    if (count_ == 0 && index == 0) {
      const bool zero = e.rows == 0 && e.row_bytes == 0 && e.offset == 0 &&
                        std::all_of(e.header.words.begin(), e.header.words.end(),
                                    [](std::uint16_t w) { return w == 0; });
      return zero || refuse(kind::entry_not_zero, e.line);
    }
    if (e.rows != e.header.row_count()) {
      refused_.value = e.rows, refused_.expected = e.header.row_count();
      return refuse(kind::rows_differ, e.line);
    }
    if (e.row_bytes != e.header.row_bytes()) {
      refused_.value = e.row_bytes, refused_.expected = e.header.row_bytes();
      return refuse(kind::row_bytes_differ, e.line);
    }
    if (e.offset != total_) {
      refused_.value = e.offset, refused_.expected = total_;
      return refuse(kind::offset_differs, e.line);
    }
    total_ += layout_size(layout_, e.rows, e.row_bytes);
    line_room_ = std::max(line_room_, static_cast<std::size_t>(e.row_bytes));  // at most 65535
    return true;
  }

  bool add_entry(const entry& e) {
    if (!check_entry(e)) return false;
    // The words compared as their bytes: std::array's == is a call to memcmp here.
    if (runs_.empty() ||
        std::memcmp(runs_.back().header.words.data(), e.header.words.data(), header_bytes) != 0) {
      runs_.push_back({e.header});
    }
    ++runs_.back().count;
    ++listed_;
    return true;
  }

  // Lines of entries as carray writes them, with their commas.
  taken fast_entries() {
    static constexpr std::uint64_t limits[11] = {65535, 65535, any_number, 65535, 65535, 65535,
                                                 65535, 65535, 65535,      65535, 65535};
    const std::size_t n =
        in_.take_entry_lines(limits, [&](const std::uint64_t(&numbers)[11], std::uint64_t line) {
          entry e;
          e.line = line;
          e.rows = numbers[0], e.row_bytes = numbers[1], e.offset = numbers[2];
          for (std::size_t w = 0; w < header_words; ++w) {
            e.header.words[w] = static_cast<std::uint16_t>(numbers[3 + w]);
          }
          return add_entry(e);
        });
    return n > 0 ? taken::through_comma : taken::nothing;
  }

  bool picture_entry() {
    entry e;
    e.line = current_.line;
    if (!(expect("{") && number(65535, e.rows) && expect(",") && number(65535, e.row_bytes) &&
          expect(",") && number(any_number, e.offset) && expect(",") && expect("{"))) {
      return false;
    }
    for (std::size_t w = 0; w < header_words; ++w) {
      std::uint64_t word = 0;
      if ((w != 0 && !expect(",")) || !number(65535, word)) return false;
      e.header.words[w] = static_cast<std::uint16_t>(word);
    }
    if (is(",")) advance();
    if (!expect("}")) return false;
    if (is(",")) advance();
    return expect("}") && add_entry(e);
  }

  bool pictures_definition() {
    if (!(expect_words({"const", "struct"}) && expect_name("_picture") &&
          expect_name("_pictures") && expect_words({"[", "]", "=", "{"}))) {
      return false;
    }
    if (!read_list([&] { return fast_entries(); }, [&] { return picture_entry(); })) {
      return false;
    }
    // C has no empty arrays: no pictures are one entry of zeros.
    const std::uint64_t listed = listed_;
    if (count_ != listed && !(count_ == 0 && listed == 1)) {
      refused_.value = count_, refused_.expected = listed;
      return refuse(kind::count_differs, count_line_);
    }
    if (count_ == 0) runs_.clear();
    return expect("}") && expect(";");
  }

  // The bytes the pictures take; C has no empty arrays, so no bytes are one 0.
  std::uint64_t expected() const { return std::max<std::uint64_t>(total_, 1); }

  // The bytes from `from` on, just read from `first_line` on, `per_line` a line, fit the
  // pictures.
  bool check_bytes(std::size_t from, std::uint64_t first_line, std::size_t per_line) {
    // Worked out only for a refusal.
    const auto line_of = [&](std::uint64_t k) { return first_line + (k - from) / per_line; };
    if (filled_ > expected()) {
      refused_.expected = expected();
      return refuse(kind::too_many_bytes, line_of(expected()));
    }
    if (total_ == 0) return from > 0 || bytes_[0] == 0 || refuse(kind::byte_not_zero, line_of(0));
    if (is_row_layout(layout_)) return true;
    for (std::size_t k = from; k < filled_; ++k) {
      while (k >= band_.end) next_picture();
      const std::uint64_t r = k - band_.start;
      const bool last =
          layout_ == byte_layout::pages ? r >= band_.last_band : r % band_.bands == band_.bands - 1;
      if (last && (bytes_[k] & ~band_.inside & 0xFFU) != 0) {
        refused_.picture = picture_ - 1, refused_.value = k;
        return refuse(kind::stray_pixel, line_of(k));
      }
    }
    return true;
  }

  void next_picture() {
    if (run_taken_ == runs_[run_].count) ++run_, run_taken_ = 0;
    ++run_taken_;
    ++picture_;
    const bitmap_header& header = runs_[run_].header;
    const std::uint64_t rows = header.row_count(), row_bytes = header.row_bytes();
    const std::uint64_t bands = (rows + 7) / 8;
    const std::uint64_t rows_left = rows - 8 * (bands - (bands > 0 ? 1 : 0));
    band_.start = band_.end;
    band_.end = band_.start + layout_size(layout_, rows, row_bytes);
    band_.bands = bands;
    band_.last_band = 8 * row_bytes * (bands > 0 ? bands - 1 : 0);
    band_.inside =
        layout_ == byte_layout::pages ? (1U << rows_left) - 1 : (0xFFU << (8 - rows_left)) & 0xFFU;
  }

  // Room for a line read whole, but never for more than one byte past those the pictures
  // take, which is refused: a source of exactly the bytes is held without a copy.
  void make_room() {
    const std::uint64_t last = expected() + 1;  // bytes_ never holds more than this
    const auto needed =
        static_cast<std::size_t>(std::min<std::uint64_t>(line_room_, last - filled_));
    if (bytes_.size() - filled_ < needed) {
      bytes_.resize(static_cast<std::size_t>(
          std::clamp<std::uint64_t>(2 * std::uint64_t{bytes_.size()}, filled_ + needed, last)));
    }
  }

  bool bytes_definition() {
    if (!(expect_words({"const", "unsigned", "char"}) && expect_name("_bytes") &&
          expect_words({"[", "]", "=", "{"}))) {
      return false;
    }
    const auto fast = [&] {
      make_room();
      // Within the buffer, so within a size_t.
      const auto room = static_cast<std::size_t>(
          std::min<std::uint64_t>(bytes_.size() - filled_, expected() - filled_));
      const std::size_t n = in_.take_byte_lines(
          bytes_.data() + filled_, room,
          [&](std::size_t bytes, std::uint64_t first_line, std::size_t per_line) {
            filled_ += bytes;
            return check_bytes(filled_ - bytes, first_line, per_line);
          });
      return n > 0 ? taken::through_comma : taken::nothing;
    };
    const auto general = [&] {
      const std::uint64_t line = current_.line;
      std::uint64_t value = 0;
      if (!number(255, value)) return false;
      make_room();
      bytes_[filled_++] = static_cast<std::uint8_t>(value);
      return check_bytes(filled_ - 1, line, 1);
    };
    // A byte takes at least two characters; the one past the pictures' is the one refused.
    bytes_.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(expected() + 1, in_.size_hint() / 2)));
    if (!read_list(fast, general)) return false;
    if (filled_ < expected()) {
      refused_.value = filled_, refused_.expected = expected();
      return refuse(kind::too_few_bytes, current_.line);
    }
    return expect("}") && expect(";");
  }

  bool expect_end() {
    if (current_.is == token::type::end && !in_.unclosed()) return true;
    return refuse_unexpected(want::end);
  }

  lexer in_;
  std::optional<byte_layout> asked_;
  token current_;
  std::string name_;
  c_source_refusal refused_;
  byte_layout layout_ = byte_layout::rows;
  std::uint64_t count_ = 0, count_line_ = 0;
  std::vector<picture_run> runs_;
  std::uint64_t listed_ = 0;  // the pictures in runs_
  std::uint64_t total_ = 0;   // the bytes of the pictures read so far
  std::vector<std::uint8_t> bytes_;
  std::size_t filled_ = 0;
  // The room kept free for the bytes of a line read whole: the widest row, and more, so
  // that the room is made seldom.
  std::size_t line_room_ = 4096;
  std::uint64_t picture_ = 0;    // the next picture whose bytes are checked
  std::size_t run_ = 0;          // its run
  std::uint64_t run_taken_ = 0;  // and the pictures of that run before it
  picture_bytes band_;
};

// Each picture's header and rows, straight into the output's buffer where they fit in it.
void write_file(const parser& source, output_stream& out) {
  std::vector<std::uint8_t> rows;
  const std::uint8_t* bytes = source.bytes();
  for (const picture_run& run : source.pictures()) {
    std::uint8_t words[header_bytes];
    for (std::size_t w = 0; w < header_words; ++w) write_word(run.header.words[w], words + 2 * w);
    const std::size_t row_count = run.header.row_count(), row_bytes = run.header.row_bytes();
    const std::size_t size = row_count * row_bytes;
    // Each picture's bytes are held, so their size is within a size_t.
    const auto in_layout =
        static_cast<std::size_t>(layout_size(source.layout(), row_count, row_bytes));
    const bool fits = header_bytes + size <= out.capacity();
    for (std::uint64_t i = 0; i < run.count; ++i, bytes += in_layout) {
      if (out.failed()) return;
      const std::uint8_t* picture = bytes;
      if (source.layout() != byte_layout::rows) {
        rows.resize(size);
        from_layout(source.layout(), bytes, row_count, row_bytes, rows.data());
        picture = rows.data();
      }
      if (fits) {
        char* const to = out.reserve(header_bytes + size);
        std::memcpy(to, words, header_bytes);
        if (size > 0) std::memcpy(to + header_bytes, picture, size);  // picture may be null then
        out.commit(header_bytes + size);
      } else {
        out.write(words, header_bytes);
        out.write(picture, size);
      }
    }
  }
}

template <class... Source>
c_source_outcome read_and_write(output_stream& out, std::optional<byte_layout> layout,
                                Source... source) {
  parser reading(layout, source...);
  const bool parsed = reading.parse();
  if (reading.read_error() != 0) return {failure::read(reading.read_error()), {}};
  if (!parsed) return {{}, reading.refusal()};
  write_file(reading, out);
  return {};
}

}  // namespace

c_source_outcome read_c_source(const char* text, std::size_t size, output_stream& out,
                               std::optional<byte_layout> layout) {
  return read_and_write(out, layout, text, size);
}

c_source_outcome read_c_source(int in_fd, int out_fd, std::optional<byte_layout> layout,
                               const io_options& options) {
  output_stream out(out_fd, options.write ? options.write : encode_write_size, options.write_call);
  c_source_outcome outcome =
      read_and_write(out, layout, in_fd, options.read ? options.read : c_source_read_size);
  if (!out.flush() && !outcome.failed && !outcome.refused) {
    outcome.failed = failure::write(out.error());
  }
  return outcome;
}

}  // namespace bitmaptext
