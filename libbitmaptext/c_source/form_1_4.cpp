// SPDX-License-Identifier: MIT
#include "c_source/form_1_4.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "c_source/token_grammar.hpp"

namespace bitmaptext::c_source {
namespace {

// The grammar of the form, one declaration after another, each a sequence of exact tokens,
// names, numbers and lists; the parts are checked against each other as they come.
class parser : private token_grammar {
 public:
  parser(lexer& in, const token& first, std::optional<byte_layout> asked, form_1_4& read,
         c_source_refusal& refused)
      : token_grammar(in, refused), asked_(asked), read_(read) {
    current_ = first;
  }

  bool parse() {
    return struct_declaration() && extern_declarations() && layout_definition() &&
           count_definition() && pictures_definition() && bytes_definition() && expect_end();
  }

 private:
  // A list of at least one item, "{" already read: items and commas, a comma allowed after
  // the last, up to the "}", which is left for the caller.
  template <class Item>
  bool read_list(Item item) {
    for (;;) {
      if (!item()) return false;
      if (is("}")) return true;
      if (!expect(",")) return false;
      if (is("}")) return true;
    }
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
    return layout_string(asked_, read_.layout) && expect(";");
  }

  bool count_definition() {
    if (!(expect_words({"const", "unsigned", "long"}) && expect_name("_count") && expect("="))) {
      return false;
    }
    count_line_ = current_.line;
    return number(any_number, count_) && expect(";");
  }

  // An entry: its numbers agree with its header and with the pictures before it.
  bool picture_entry() {
    const std::uint64_t line = current_.line;
    std::uint64_t rows = 0, row_bytes = 0, offset = 0;
    bitmap_header header;
    if (!(expect("{") && number(65535, rows) && expect(",") && number(65535, row_bytes) &&
          expect(",") && number(any_number, offset) && expect(",") && braced_header(header))) {
      return false;
    }
    if (is(",")) advance();
    if (!expect("}")) return false;

    refused_.picture = listed_;
    if (count_ == 0 && listed_ == 0) {
      ++listed_;
      const bool zero = rows == 0 && row_bytes == 0 && offset == 0 &&
                        std::all_of(header.words.begin(), header.words.end(),
                                    [](std::uint16_t w) { return w == 0; });
      return zero || refuse(kind::entry_not_zero, line);
    }
    if (rows != header.row_count()) {
      refused_.value = rows, refused_.expected = header.row_count();
      return refuse(kind::rows_differ, line);
    }
    if (row_bytes != header.row_bytes()) {
      refused_.value = row_bytes, refused_.expected = header.row_bytes();
      return refuse(kind::row_bytes_differ, line);
    }
    if (offset != total_) {
      refused_.value = offset, refused_.expected = total_;
      return refuse(kind::offset_differs, line);
    }
    total_ += layout_size(read_.layout, full_width(rows, row_bytes));
    count_picture(read_.runs, header);
    ++listed_;
    return true;
  }

  bool pictures_definition() {
    if (!(expect_words({"const", "struct"}) && expect_name("_picture") &&
          expect_name("_pictures") && expect_words({"[", "]", "=", "{"}) &&
          read_list([&] { return picture_entry(); }))) {
      return false;
    }
    // C has no empty arrays: no pictures are one entry of zeros.
    if (count_ != listed_ && !(count_ == 0 && listed_ == 1)) {
      refused_.value = count_, refused_.expected = listed_;
      return refuse(kind::count_differs, count_line_);
    }
    return expect("}") && expect(";");
  }

  // The bytes the pictures take; C has no empty arrays, so no bytes are one 0.
  std::uint64_t expected() const { return std::max<std::uint64_t>(total_, 1); }

  // A byte, which fits its picture: none past the pictures', and no pixel outside one.
  bool picture_byte() {
    const std::uint64_t line = current_.line;
    std::uint64_t value = 0;
    if (!number(255, value)) return false;
    std::vector<std::uint8_t>& bytes = read_.bytes;
    const std::uint64_t k = bytes.size();
    if (k == expected()) {
      refused_.expected = expected();
      return refuse(kind::too_many_bytes, line);
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    if (total_ == 0) return value == 0 || refuse(kind::byte_not_zero, line);
    while (k >= picture_end_) next_picture();
    if ((value & ~layout_of(read_.layout).picture_bits(k - picture_start_, shape_) & 0xFFU) != 0) {
      refused_.picture = picture_ - 1, refused_.value = k;
      return refuse(kind::stray_pixel, line);
    }
    return true;
  }

  void next_picture() {
    if (run_taken_ == read_.runs[run_].count) ++run_, run_taken_ = 0;
    ++run_taken_;
    ++picture_;
    const bitmap_header& header = read_.runs[run_].header;
    shape_ = full_width(header.row_count(), header.row_bytes());
    picture_start_ = picture_end_;
    picture_end_ = picture_start_ + layout_size(read_.layout, shape_);
  }

  bool bytes_definition() {
    if (!(expect_words({"const", "unsigned", "char"}) && expect_name("_bytes") &&
          expect_words({"[", "]", "=", "{"}) && read_list([&] { return picture_byte(); }))) {
      return false;
    }
    if (read_.bytes.size() < expected()) {
      refused_.value = read_.bytes.size(), refused_.expected = expected();
      return refuse(kind::too_few_bytes, current_.line);
    }
    return expect("}") && expect(";");
  }

  std::optional<byte_layout> asked_;
  form_1_4& read_;
  std::uint64_t count_ = 0, count_line_ = 0;
  std::uint64_t listed_ = 0;                           // the pictures in the table
  std::uint64_t total_ = 0;                            // the bytes of the pictures listed
  std::uint64_t picture_ = 0;                          // the next picture whose bytes are checked
  std::size_t run_ = 0;                                // its run
  std::uint64_t run_taken_ = 0;                        // and the pictures of that run before it
  picture_shape shape_;                                // the shape of the picture before it
  std::uint64_t picture_start_ = 0, picture_end_ = 0;  // and where its bytes lie
};

}  // namespace

bool read_form_1_4(lexer& in, const token& first, std::optional<byte_layout> asked, form_1_4& read,
                   c_source_refusal& refused) {
  return parser(in, first, asked, read, refused).parse();
}

}  // namespace bitmaptext::c_source
