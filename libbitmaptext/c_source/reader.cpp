// SPDX-License-Identifier: MIT
#include "c_source/reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "c_source/form_1_4.hpp"
#include "c_source/lexer.hpp"
#include "c_source/token_grammar.hpp"
#include "conversion/buffer_sizes.hpp"
#include "format/bitmap_header.hpp"
#include "io/io.hpp"

namespace bitmaptext {
namespace {

using c_source::lexer;
using c_source::picture_run;
using c_source::token;

// The source's reads: 128 KiB stays in the L2 cache while it is parsed.
constexpr std::size_t c_source_read_size = std::size_t{1} << 17;
// 8 pixels a byte of the widest row.
constexpr std::uint64_t most_width = std::uint64_t{8} * 65535;

// The grammar of the source, one declaration after another, each a sequence of exact
// tokens, names, numbers and lists; the parts are checked against each other as they come.
// The lexer and the refusal, made before the grammar that reads through them.
struct source_reading {
  lexer lexer_;
  c_source_refusal refusal_;
};

class parser : private source_reading, private c_source::token_grammar {
 public:
  parser(std::optional<byte_layout> asked, int fd, std::size_t read_size,
         std::function<void()> larger)
      : source_reading{lexer(fd, read_size, std::move(larger)), {}},
        token_grammar(lexer_, refusal_),
        asked_(asked) {
    advance();
  }

  bool parse() {
    // The form carray wrote up to 1.4.0 starts with its struct, where this one has "#".
    if (is_word("struct")) return form_1_4();
    return guard_start() && layout_macro() && count_macro() && shape() && extern_declarations() &&
           guard_end() && headers_definition() && pictures_definition() && bytes_definition() &&
           expect_end();
  }

  const c_source_refusal& refusal() const { return refused_; }
  int read_error() const { return in_.error(); }
  byte_layout layout() const { return layout_; }
  const std::vector<picture_run>& pictures() const { return runs_; }
  const std::uint8_t* bytes() const { return bytes_.data(); }
  picture_shape shape_of(const bitmap_header& header) const {
    const picture_shape full = full_width(header.row_count(), header.row_bytes());
    return {full.rows, full.row_bytes, width_given_ ? width_ : full.width};
  }

 private:
  bool form_1_4() {
    c_source::form_1_4 read;
    if (!c_source::read_form_1_4(in_, current_, asked_, read, refused_)) return false;
    layout_ = read.layout;
    runs_ = std::move(read.runs);
    bytes_ = std::move(read.bytes);
    return true;
  }

  // A directive: '#' first on its line, then `word`. The directive's line is kept for
  // on_directive_line and directive_end.
  // #include lines may stand before any of them, their headers not read.
  bool directive(std::string_view word) {
    for (;;) {
      if (!hash()) return false;
      if (!on_directive_line()) return false;
      if (!is_word("include")) return expect(word);
      advance();
      if (!on_directive_line()) return false;
      const bool quoted = current_.is == token::type::string;
      const bool angle = current_.is == token::type::other && current_.text == "<";
      if (!quoted && !(angle && in_.take_header_name())) {
        // The name's reading may have moved the text that the token was.
        if (angle) current_.text = "<";
        return refuse_unexpected(want::header);
      }
      advance();
      if (!directive_end()) return false;
    }
  }
  // The '#' that starts a directive.
  bool hash() {
    if (!is("#") || current_.line == last_line_) return refuse_unexpected(want::token, "#");
    directive_line_ = current_.line;
    advance();
    return true;
  }
  // The current token is on the directive's line.
  bool on_directive_line() {
    if (current_.is != token::type::end && current_.line == directive_line_) return true;
    current_.line = directive_line_;  // the line the directive stops short on
    return refuse_unexpected(want::same_line);
  }
  // Nothing more on the directive's line.
  bool directive_end() {
    if (current_.is == token::type::end || current_.line > directive_line_) return true;
    return refuse_unexpected(want::line_end);
  }
  // "#define NAME" + suffix and a number at most limit, on one line.
  bool define_number(std::string_view suffix, std::uint64_t limit, std::uint64_t& value,
                     std::uint64_t& line) {
    if (!(directive("define") && on_directive_line() && expect_name(suffix) &&
          on_directive_line())) {
      return false;
    }
    line = directive_line_;
    return number(limit, value) && directive_end();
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
  // A list read token by token.
  template <class General>
  bool read_list(General general) {
    bool failed = false;
    do {
      if (!general()) return false;
    } while (list_goes_on(failed));
    return !failed;
  }

  bool guard_start() {
    if (!(directive("ifndef") && on_directive_line())) return false;
    if (current_.is != token::type::word) return refuse_unexpected(want::name, "");
    guard_ = std::string(current_.text);
    advance();
    if (!(directive_end() && directive("define") && on_directive_line())) return false;
    if (current_.is != token::type::word || current_.text != guard_) {
      if (current_.is == token::type::word) {
        refused_.token = guard_;
        return refuse(kind::guard_differs);
      }
      return refuse_unexpected(want::token, guard_);
    }
    advance();
    return directive_end();
  }

  bool layout_macro() {
    if (!(directive("define") && on_directive_line() && expect_name("_layout") &&
          on_directive_line())) {
      return false;
    }
    return layout_string(asked_, layout_) && directive_end();
  }

  bool count_macro() { return define_number("_count", any_number, count_, count_line_); }

  // Shared: the numbers of the one shape. Mixed: the width, if any, and the table's struct.
  bool shape() {
    if (!is_word("struct") && !(directive("define") && on_directive_line())) return false;
    shared_ = is_name("_rows");
    if (shared_) {
      if (!(expect_name("_rows") && on_directive_line() && number(65535, rows_, rows_line_) &&
            directive_end() && define_number("_row_bytes", 65535, row_bytes_, row_bytes_line_) &&
            define_number("_width", most_width, width_, width_line_) &&
            define_number("_picture_bytes", any_number, picture_bytes_, picture_bytes_line_))) {
        return false;
      }
      width_given_ = true;
      return true;
    }
    if (!is_word("struct") && is_name("_width")) {
      width_given_ = true;
      if (!(expect_name("_width") && on_directive_line() &&
            number(most_width, width_, width_line_) && directive_end())) {
        return false;
      }
      if (width_ == 0) {
        refused_.picture = 0, refused_.value = 0, refused_.expected = 0;
        return refuse(kind::width_too_large, width_line_);
      }
    } else if (!is_word("struct")) {
      return refuse_unexpected(want::name, "_rows");
    }
    return expect("struct") && expect_name("_picture") && expect("{") &&
           field_type(offset_limit_) && expect("offset") && expect(";") &&
           field_type(header_limit_) && expect("header") && expect(";") && expect("}") &&
           expect(";");
  }
  // A number, and the line it stands on.
  using token_grammar::number;
  bool number(std::uint64_t limit, std::uint64_t& value, std::uint64_t& line) {
    line = current_.line;
    return number(limit, value);
  }

  // unsigned char, short or long: the largest value each surely holds.
  bool field_type(std::uint64_t& limit) {
    if (!expect("unsigned")) return false;
    if (current_.is == token::type::word) {
      const std::string_view t = current_.text;
      limit = t == "char" ? 0xFF : t == "short" ? 0xFFFF : t == "long" ? 0xFFFFFFFF : 0;
      if (limit != 0) {
        advance();
        return true;
      }
    }
    return refuse_unexpected(want::type);
  }

  // The words after a declarator, up to the "=" or ";" after them: an attribute.
  bool attribute() {
    while (current_.is != token::type::end && !is("=") && !is(";")) {
      if (is("{") || is("}") || is("#")) return refuse_unexpected(want::token, "=");
      advance();
    }
    return true;
  }
  // The words between an array's type and its name NAME + suffix, as carray writes an
  // attribute, and the name; a word with the suffix but another NAME is the name mistyped.
  bool attributed_name(std::string_view suffix) {
    while (current_.is != token::type::end && !is_name(suffix)) {
      const bool other_name = current_.is == token::type::word && current_.text.ends_with(suffix);
      if (other_name || is("{") || is("}") || is("#") || is("=") || is(";")) {
        return refuse_unexpected(want::name, suffix);
      }
      advance();
    }
    return expect_name(suffix);
  }

  bool headers_declarator() {
    return expect_words({"const", "unsigned", "short"}) && attributed_name("_headers") &&
           expect_words({"[", "]", "[", "8", "]"}) && attribute();
  }
  bool pictures_declarator() {
    return expect_words({"const", "struct"}) && expect_name("_picture") &&
           attributed_name("_pictures") && expect_words({"[", "]"}) && attribute();
  }
  bool bytes_declarator() {
    return expect_words({"const", "unsigned", "char"}) && attributed_name("_bytes") &&
           expect_words({"[", "]"}) && attribute();
  }

  bool extern_declarations() {
    return expect("extern") && headers_declarator() && expect(";") &&
           (shared_ || (expect("extern") && pictures_declarator() && expect(";"))) &&
           expect("extern") && bytes_declarator() && expect(";");
  }

  bool guard_end() { return directive("endif") && directive_end(); }

  static bool all_zero(const bitmap_header& header) {
    return std::all_of(header.words.begin(), header.words.end(),
                       [](std::uint16_t w) { return w == 0; });
  }

  // An entry read token by token.
  bool header_entry() {
    bitmap_header header;
    const std::uint64_t line = current_.line;
    return braced_header(header) && add_header(header, line);
  }
  // An entry as carray writes it, straight from the text.
  taken fast_header_entry() {
    const std::uint64_t line = in_.here().line;
    std::array<std::uint64_t, header_words> words{};
    if (!in_.take_entry(words.data(), header_words)) return taken::nothing;
    bitmap_header header;
    for (std::size_t w = 0; w < header_words; ++w) {
      if (words[w] > 65535) return taken::nothing;  // refused as the tokens are read
      header.words[w] = static_cast<std::uint16_t>(words[w]);
    }
    add_header(header, line);
    return taken::item;
  }
  // A header of the list, its entry at `line`.
  bool add_header(const bitmap_header& header, std::uint64_t line) {
    if (count_ == 0 && !all_zero(header)) return refuse(kind::entry_not_zero, line);
    headers_.push_back(header);
    header_lines_.push_back(line);
    return true;
  }

  bool headers_definition() {
    if (!(headers_declarator() && expect("=") && expect("{") &&
          read_list([&] { return fast_header_entry(); }, [&] { return header_entry(); }))) {
      return false;
    }
    if (!(expect("}") && expect(";"))) return false;
    if ((count_ == 0 || shared_) && headers_.size() != 1) {
      refused_.value = headers_.size();
      return refuse(kind::headers_not_one, header_lines_[1]);
    }
    if (count_ == 0 || !shared_) return true;
    // The one shape agrees with the one header.
    const bitmap_header& header = headers_[0];
    if (rows_ != header.row_count()) {
      refused_.value = rows_, refused_.expected = header.row_count();
      return refuse(kind::rows_differ, rows_line_);
    }
    if (row_bytes_ != header.row_bytes()) {
      refused_.value = row_bytes_, refused_.expected = header.row_bytes();
      return refuse(kind::row_bytes_differ, row_bytes_line_);
    }
    if (!width_fits(header, width_line_)) return false;
    const std::uint64_t size = layout_size(layout_, shape_of(header));
    if (picture_bytes_ != size) {
      refused_.value = picture_bytes_, refused_.expected = size;
      return refuse(kind::picture_bytes_differ, picture_bytes_line_);
    }
    total_ = size == 0 ? 0 : count_ > any_number / size ? any_number - 1 : count_ * size;
    check_bits_ = !layout_of(layout_).keeps_rows || width_ < 8 * row_bytes_;
    runs_.push_back({header, count_});
    line_room_ = std::max(line_room_, static_cast<std::size_t>(row_bytes_));  // at most 65535
    return true;
  }

  // A width is at most 8 pixels a byte of its picture's rows, and at least 1 where it has
  // bytes.
  bool width_fits(const bitmap_header& header, std::uint64_t line) {
    const std::uint64_t most = 8 * std::uint64_t{header.row_bytes()};
    if (width_ <= most && (width_ > 0 || most == 0)) return true;
    refused_.value = width_, refused_.expected = most;
    return refuse(kind::width_too_large, line);
  }

  // An entry read token by token.
  bool picture_entry() {
    const std::uint64_t line = current_.line;
    std::uint64_t offset = 0, index = 0;
    if (!(expect("{") && number(offset_limit_, offset) && expect(","))) return false;
    if (!number(header_limit_, index)) return false;
    if (is(",")) advance();
    if (!expect("}")) return false;
    return add_picture(offset, index, line);
  }
  // An entry as carray writes it, straight from the text.
  taken fast_picture_entry() {
    const std::uint64_t line = in_.here().line;
    std::uint64_t fields[2] = {};
    if (!in_.take_entry(fields, 2) || fields[0] > offset_limit_ || fields[1] > header_limit_) {
      return taken::nothing;  // a value too large is refused as the tokens are read
    }
    add_picture(fields[0], fields[1], line);
    return taken::item;
  }
  // A picture of the table, its entry at `line`.
  bool add_picture(std::uint64_t offset, std::uint64_t index, std::uint64_t line) {
    refused_.picture = listed_;
    if (count_ == 0 && listed_ == 0) {
      ++listed_;
      return (offset == 0 && index == 0) || refuse(kind::entry_not_zero, line);
    }
    if (index >= headers_.size()) {
      refused_.value = index, refused_.expected = headers_.size();
      return refuse(kind::no_such_header, line);
    }
    const bitmap_header& header = headers_[static_cast<std::size_t>(index)];
    if (width_given_ && !width_fits(header, line)) return false;
    if (offset != total_) {
      refused_.value = offset, refused_.expected = total_;
      return refuse(kind::offset_differs, line);
    }
    total_ += layout_size(layout_, shape_of(header));
    line_room_ = std::max(line_room_, static_cast<std::size_t>(header.row_bytes()));
    c_source::count_picture(runs_, header);
    ++listed_;
    return true;
  }

  bool pictures_definition() {
    if (shared_) return true;
    check_bits_ = !layout_of(layout_).keeps_rows || width_given_;
    if (!(pictures_declarator() && expect("=") && expect("{") &&
          read_list([&] { return fast_picture_entry(); }, [&] { return picture_entry(); }))) {
      return false;
    }
    // C has no empty arrays: no pictures are one entry of zeros.
    if (count_ != listed_ && !(count_ == 0 && listed_ == 1)) {
      refused_.value = count_, refused_.expected = listed_;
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
    if (!check_bits_) return true;
    const layout_record& layout = layout_of(layout_);
    for (std::size_t k = from; k < filled_; ++k) {
      while (k >= picture_end_) next_picture();
      if ((bytes_[k] & ~layout.picture_bits(k - picture_start_, shape_) & 0xFFU) != 0) {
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
    shape_ = shape_of(runs_[run_].header);
    picture_start_ = picture_end_;
    picture_end_ = picture_start_ + layout_size(layout_, shape_);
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
    if (!(bytes_declarator() && expect("=") && expect("{"))) return false;
    const std::size_t drawn = width_given_ ? static_cast<std::size_t>(width_) : 0;
    const auto fast = [&] {
      make_room();
      // Within the buffer, so within a size_t.
      const auto room = static_cast<std::size_t>(
          std::min<std::uint64_t>(bytes_.size() - filled_, expected() - filled_));
      const std::size_t n = in_.take_byte_lines(
          bytes_.data() + filled_, room, drawn,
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

  std::optional<byte_layout> asked_;
  std::uint64_t directive_line_ = 0;  // of the directive being read
  std::string guard_;
  byte_layout layout_ = byte_layout::rows;
  std::uint64_t count_ = 0, count_line_ = 0;
  bool shared_ = false;  // all pictures have one header; no table
  std::uint64_t rows_ = 0, rows_line_ = 0, row_bytes_ = 0, row_bytes_line_ = 0;
  bool width_given_ = false;
  // Whether bytes can set pixels outside their picture: in the column layouts, and in rows
  // narrower than their bytes.
  bool check_bits_ = true;
  std::uint64_t width_ = 0, width_line_ = 0, picture_bytes_ = 0, picture_bytes_line_ = 0;
  std::uint64_t offset_limit_ = 0, header_limit_ = 0;  // what the table's fields hold
  std::vector<bitmap_header> headers_;
  std::vector<std::uint64_t> header_lines_;
  std::vector<picture_run> runs_;
  std::uint64_t listed_ = 0;  // the pictures in the table
  std::uint64_t total_ = 0;   // the bytes of the pictures
  std::vector<std::uint8_t> bytes_;
  std::size_t filled_ = 0;
  // The room kept free for the bytes of a line read whole: the widest row, and more, so
  // that the room is made seldom.
  std::size_t line_room_ = 4096;
  std::uint64_t picture_ = 0;                          // the next picture whose bytes are checked
  std::size_t run_ = 0;                                // its run
  std::uint64_t run_taken_ = 0;                        // and the pictures of that run before it
  picture_shape shape_;                                // the shape of the picture before it
  std::uint64_t picture_start_ = 0, picture_end_ = 0;  // and where its bytes lie
};

// Each picture's header and rows, straight into the output's buffer where they fit in it.
void write_file(const parser& source, output_stream& out) {
  std::vector<std::uint8_t> rows;
  const std::uint8_t* bytes = source.bytes();
  const layout_record& layout = layout_of(source.layout());
  for (const picture_run& run : source.pictures()) {
    std::uint8_t words[header_bytes];
    for (std::size_t w = 0; w < header_words; ++w) write_word(run.header.words[w], words + 2 * w);
    const picture_shape shape = source.shape_of(run.header);
    // Each picture's bytes are held, so their size is within a size_t.
    const auto size = static_cast<std::size_t>(shape.rows * shape.row_bytes);
    const auto in_layout = static_cast<std::size_t>(layout.size(shape));
    const bool fits = header_bytes + size <= out.capacity();
    for (std::uint64_t i = 0; i < run.count; ++i, bytes += in_layout) {
      if (out.failed()) return;
      const std::uint8_t* picture = bytes;
      if (source.layout() != byte_layout::rows) {
        rows.assign(size, 0);
        layout.from(bytes, shape, rows.data());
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

}  // namespace

c_source_outcome read_c_source(int in_fd, int out_fd, std::optional<byte_layout> layout,
                               const io_options& options) {
  output_stream out(out_fd, options.write ? options.write : encode_write_size, options.write_call);
  // An input pipe is grown once the source is longer than one read.
  parser reading(layout, in_fd, options.read ? options.read : c_source_read_size, [&] {
    if (options.sized) options.sized({~std::uint64_t{0}, 0});
  });
  const bool parsed = reading.parse();
  if (reading.read_error() != 0) return {failure::read(reading.read_error()), {}};
  if (!parsed) return {{}, reading.refusal()};
  if (options.sized) {
    // The file's size is known now, and an output pipe too small for it is grown.
    std::uint64_t size = 0;
    for (const picture_run& run : reading.pictures()) {
      const picture_shape shape = reading.shape_of(run.header);
      size += run.count * (header_bytes + shape.rows * shape.row_bytes);
    }
    options.sized({0, size});
  }
  write_file(reading, out);
  if (!out.flush()) return {failure::write(out.error()), {}};
  return {};
}

}  // namespace bitmaptext
