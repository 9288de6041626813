// SPDX-License-Identifier: MIT
// The steps that every form of the source is read by: the current token, and the exact
// tokens, names and numbers expected of it, each refused where it is not there, with the
// line and the text found. The lexer and the refusal belong to the reader that uses them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "c_source/lexer.hpp"
#include "c_source/reader.hpp"
#include "format/bitmap_header.hpp"
#include "pixels/layouts.hpp"

namespace bitmaptext::c_source {

class token_grammar {
 protected:
  using kind = c_source_refusal::kind;
  using want = c_source_refusal::want;
  static constexpr std::size_t found_shown = 40;  // characters of a refused token quoted
  static constexpr std::uint64_t any_number = std::numeric_limits<std::uint64_t>::max();

  token_grammar(lexer& in, c_source_refusal& refused) : in_(in), refused_(refused) {}

  void advance() {
    last_line_ = current_.line;
    current_ = in_.next();
  }

  bool is_word(std::string_view word) const {
    return current_.is == token::type::word && current_.text == word;
  }
  bool is(std::string_view punctuation) const {
    return current_.is == token::type::punctuation && current_.text == punctuation;
  }

  // Refuses at the current token, as what was found; a line ending in a backslash before
  // it, or the end of a source with an unclosed comment, is refused as that.
  bool refuse(kind what) {
    if (in_.spliced_line() != 0 && in_.spliced_line() <= current_.line) {
      return refuse(kind::line_spliced, in_.spliced_line());
    }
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
    refused_.token = std::string(wanted_token);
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
    if (!is_name(suffix)) return refuse_unexpected(want::name, suffix);
    const std::string_view text = current_.text;
    if (name_.empty()) name_ = text.substr(0, text.size() - suffix.size());
    advance();
    return true;
  }
  bool is_name(std::string_view suffix) const {
    const std::string_view text = current_.text;
    return current_.is == token::type::word && text.size() > suffix.size() &&
           text.ends_with(suffix) &&
           (name_.empty() || text.substr(0, text.size() - suffix.size()) == name_);
  }

  bool number(std::uint64_t limit, std::uint64_t& value) {
    if (current_.is != token::type::number) return refuse_unexpected(want::number);
    const literal got = read_literal(current_.text);
    if (!got.valid) return refuse(kind::not_a_number);
    if (!got.fits || got.value > limit) {
      refused_.limit = limit;
      return refuse(kind::too_large);
    }
    value = got.value;
    advance();
    return true;
  }

  // A header's eight words in braces, "{ W0, ..., W7 }", a comma allowed after the last.
  bool braced_header(bitmap_header& header) {
    if (!expect("{")) return false;
    for (std::size_t w = 0; w < header_words; ++w) {
      std::uint64_t word = 0;
      if ((w != 0 && !expect(",")) || !number(65535, word)) return false;
      header.words[w] = static_cast<std::uint16_t>(word);
    }
    if (is(",")) advance();
    return expect("}");
  }

  // The layout that the current token, a string, names, held to the one asked for if any.
  bool layout_string(std::optional<byte_layout> asked, byte_layout& layout) {
    if (current_.is != token::type::string) return refuse_unexpected(want::string);
    const std::string_view name = current_.text.substr(1, current_.text.size() - 2);
    const std::optional<byte_layout> named = layout_named(name);
    if (!named) {
      refuse(kind::unknown_layout);
      refused_.found = std::string(name.substr(0, found_shown));
      return false;
    }
    if (asked && *asked != *named) {
      refuse(kind::other_layout);
      refused_.found = std::string(layout_name(*named));
      refused_.layout = *asked;
      return false;
    }
    layout = *named;
    advance();
    return true;
  }

  bool expect_end() {
    if (in_.spliced_line() != 0) return refuse(kind::line_spliced, in_.spliced_line());
    if (current_.is == token::type::end && !in_.unclosed()) return true;
    return refuse_unexpected(want::end);
  }

  lexer& in_;
  c_source_refusal& refused_;
  token current_;
  std::uint64_t last_line_ = 0;  // of the token before the current one
  std::string name_;             // NAME, fixed by the first name read
};

}  // namespace bitmaptext::c_source
