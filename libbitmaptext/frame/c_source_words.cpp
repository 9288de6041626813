// SPDX-License-Identifier: MIT
#include "frame/c_source_words.hpp"

#include <string>
#include <utility>

namespace bitmaptext {
namespace {

std::string number(std::uint64_t n) {
  return std::to_string(n);
}

// Text of the source in double quotes, any byte but printable ASCII as \xNN.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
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
  const auto names = layout_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    list += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

std::string wanted(const c_source_refusal& r) {
  using want = c_source_refusal::want;
  switch (r.wanted) {
    case want::token:
      return quoted(r.token);
    case want::name:
      return "a name ending in " + quoted(r.token) + ", begun as the others are";
    case want::number:
      return "a number";
    case want::string:
      return "a layout's name in double quotes";
    case want::end:
      return "the end of the source";
  }
  return {};
}

std::string why_refused(const c_source_refusal& r) {
  using kind = c_source_refusal::kind;
  const std::string picture = "picture " + number(r.picture);
  switch (r.what) {
    case kind::none:
      return {};
    case kind::unexpected:
      return "expected " + wanted(r) + ", found " +
             (r.found.empty() ? std::string("the end of the source") : quoted(r.found));
    case kind::unclosed_comment:
      return "comment is not closed";
    case kind::not_a_number:
      return quoted(r.found) + " is not a decimal, octal or hexadecimal integer";
    case kind::too_large:
      return "number " + r.found + " is more than " + number(r.limit);
    case kind::unknown_layout:
      return unknown_layout_words(r.found);
    case kind::other_layout:
      return "the source's layout is " + r.found + ", not " + std::string(layout_name(r.layout));
    case kind::rows_differ:
      return picture + " has " + number(r.value) + " rows, but its header[1] says " +
             number(r.expected);
    case kind::row_bytes_differ:
      return picture + " has " + number(r.value) + " bytes a row, but its header[2] says " +
             number(r.expected);
    case kind::offset_differs:
      return picture + " starts at byte " + number(r.value) +
             ", but the pictures before it end at byte " + number(r.expected);
    case kind::count_differs:
      return "the count is " + number(r.value) + ", but the table holds " + number(r.expected) +
             " pictures";
    case kind::entry_not_zero:
      return "the count is 0, so the table's one entry must be all zeros";
    case kind::byte_not_zero:
      return "the pictures take no bytes, so the one byte must be 0";
    case kind::too_many_bytes:
      return "the bytes go on past the " + number(r.expected) + " that the pictures take";
    case kind::too_few_bytes:
      return "the bytes end after " + number(r.value) + " of the " + number(r.expected) +
             " that the pictures take";
    case kind::stray_pixel:
      return "byte " + number(r.value) + " sets a pixel below the last row of " + picture;
  }
  return "unknown refusal";
}

}  // namespace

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
  done.failed = read.failed;
  if (read.refused) {
    done.said.push_back(
        {diagnostic::subject::input, {}, read.refused.line, 0, why_refused(read.refused)});
    done.status = exit_status::refused;
  }
  return done;
}

}  // namespace bitmaptext
