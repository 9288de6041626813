// SPDX-License-Identifier: MIT
#include "frame/c_source_words.hpp"

#include <string>
#include <utility>

namespace bitmaptext {
namespace {

// Turns what the C source reader and writer report, and options that cannot be used, into
// outcomes: the words of a message and an exit status. A refused source passes from source_outcome
// through why_refused, which asks wanted for the first half of an "expected ..., found ..."
// message. A refusal of the input gets exit_status::refused, while an unusable option gets
// exit_status::trouble. The functions share no state; each builds its own strings from its
// arguments.
std::string number(std::uint64_t n) {
  return std::to_string(n);
}

// Text of the source in double quotes, any byte but printable ASCII as \xNN.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text) {
    // char may be signed, and a byte such as 0xE9 would then be negative and make digits[byte >>
    // 4] index before the table.
    const auto byte = static_cast<unsigned char>(c);
    // The quote and the backslash are escaped too, so neither can be taken for the closing quote
    // or the start of an escape. A tab, 0x09, becomes \x09, and the UTF-8 bytes 0xC3 0xA9 become
    // \xc3\xa9.
    if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') {
      constexpr char digits[] = "0123456789abcdef";
      shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

std::string layout_list() {
  std::string list;
  const auto all = layouts();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Three names come out as "a, b or c", two as "a or b". The test for the first name comes
    // before the test for the last, so a lone name gets no separator.
    list += i == 0 ? "" : i + 1 == all.size() ? " or " : ", ";
    list += all[i].name;
  }
  return list;
}

std::string wanted(const c_source_refusal& r) {
  using want = c_source_refusal::want;
  switch (r.wanted) {
    case want::token:
      return quoted(r.token);
    case want::name:
      // Here token is only the ending, where in the case above it is the whole text: with token _x
      // this asks for a name ending in "_x".
      return "a name ending in " + quoted(r.token) + ", begun as the others are";
    case want::number:
      return "a number";
    case want::string:
      return "a layout's name in double quotes";
    case want::header:
      return "a header's name in <> or \"\"";
    case want::type:
      return "unsigned char, unsigned short or unsigned long";
    case want::end:
      return "the end of the source";
    case want::line_end:
      return "the end of the directive's line";
    case want::same_line:
      return "more of the directive on its line";
  }
  // Reached only by a value without a case above; a new enumerator needs its case here, or the
  // message has a gap after "expected".
  return {};
}

std::string why_refused(const c_source_refusal& r) {
  using kind = c_source_refusal::kind;
  const std::string picture = "picture " + number(r.picture);
  switch (r.what) {
    case kind::none:
      return {};
    case kind::unexpected:
      // An empty found stands for the end of the source, which has no text to quote.
      return "expected " + wanted(r) + ", found " +
             (r.found.empty() ? std::string("the end of the source") : quoted(r.found));
    case kind::unclosed_comment:
      return "comment is not closed";
    case kind::line_spliced:
      return "the line ends in a backslash, which joins the next line to it";
    case kind::not_a_number:
      return quoted(r.found) + " is not a decimal, octal or hexadecimal integer";
    case kind::too_large:
      return "number " + r.found + " is more than " + number(r.limit);
    case kind::unknown_layout:
      return unknown_layout_words(r.found);
    case kind::other_layout:
      return "the source's layout is " + r.found + ", not " + std::string(layout_name(r.layout));
    case kind::guard_differs:
      return "#define " + r.found + " is not the guard that #ifndef tests, " + r.token;
    case kind::rows_differ:
      return "the pictures have " + number(r.value) + " rows, but their header's [1] says " +
             number(r.expected);
    case kind::row_bytes_differ:
      return "the pictures have " + number(r.value) + " bytes a row, but their header's [2] says " +
             number(r.expected);
    case kind::width_too_large:
      return "a width of " + number(r.value) + " pixels does not fit " + picture + ", which " +
             (r.expected == 0 ? std::string("has no bytes a row")
                              : "is at most " + number(r.expected) + " pixels wide");
    case kind::picture_bytes_differ:
      return "the pictures take " + number(r.expected) + " bytes each, not " + number(r.value);
    case kind::headers_not_one:
      return "the pictures share one header, but " + number(r.value) + " are listed";
    case kind::no_such_header:
      return picture + " has header " + number(r.value) + ", but " + number(r.expected) +
             (r.expected == 1 ? " header is listed" : " headers are listed");
    case kind::offset_differs:
      return picture + " starts at byte " + number(r.value) +
             ", but the pictures before it end at byte " + number(r.expected);
    case kind::count_differs:
      return "the count is " + number(r.value) + ", but the table holds " + number(r.expected) +
             " pictures";
    case kind::entry_not_zero:
      return "the count is 0, so the one entry must be all zeros";
    case kind::byte_not_zero:
      return "the pictures take no bytes, so the one byte must be 0";
    case kind::too_many_bytes:
      return "the bytes go on past the " + number(r.expected) + " that the pictures take";
    case kind::too_few_bytes:
      return "the bytes end after " + number(r.value) + " of the " + number(r.expected) +
             " that the pictures take";
    case kind::stray_pixel:
      return "byte " + number(r.value) + " sets a pixel outside " + picture +
             ", below its last row or right of its width";
  }
  return "unknown refusal";
}

}  // namespace

outcome written_outcome(const c_source_written& written, std::uint64_t width) {
  outcome done;
  using problem = c_source_written::problem;
  const std::string picture = "picture " + number(written.picture);
  const std::string option = "--width=" + number(width);
  std::string words;
  if (written.what == problem::narrower_than_width) {
    // A byte holds 8 pixels, so a picture of 1 byte a row cannot be 12 wide: "picture 2 has 1
    // bytes a row, too few for --width=12".
    words = picture + " has " + number(written.row_bytes) + " bytes a row, too few for " + option;
  } else if (written.what == problem::pixel_right_of_width) {
    words = picture + " sets a pixel in row " + number(written.row) + " right of " + option;
  } else {
    // Any other value of what, success included, ends here with nothing said.
    return done;
  }
  // Line and column stay 0, as the input here is pictures and not lines of text; the words name
  // the picture instead.
  done.said.push_back({diagnostic::subject::input, {}, 0, 0, std::move(words)});
  done.status = exit_status::refused;
  return done;
}

std::string attribute_words(std::string_view words) {
  return "--attribute=" + quoted(words) +
         " is not words that can stand before a declarator on one line";
}

std::string include_words(std::string_view header) {
  return "--include=" + quoted(header) + " is not a header's name in <> or \"\"";
}

// Takes the option's text and not a number, since what is refused may not be a number at all. The
// limit shown is most_width, 8 * 65535 = 524280.
std::string width_words(std::string_view width) {
  return "--width=" + quoted(width) + " is not a number of pixels from 1 to " + number(most_width);
}

std::string unknown_layout_words(std::string_view name) {
  return "no layout is named " + quoted(name) + " (" + layout_list() + ")";
}

outcome option_refused(std::string words) {
  outcome refused;
  refused.said.push_back({diagnostic::subject::none, {}, 0, 0, std::move(words)});
  refused.status = exit_status::trouble;
  return refused;
}

outcome source_outcome(const c_source_outcome& read) {
  outcome done;
  // A failure is carried over on its own; it is the refusal below that adds words and a status.
  done.failed = read.failed;
  if (read.refused) {
    done.said.push_back(
        {diagnostic::subject::input, {}, read.refused.line, 0, why_refused(read.refused)});
    done.status = exit_status::refused;
  }
  return done;
}

}  // namespace bitmaptext
