// SPDX-License-Identifier: MIT
// Any bytes as a font: a PSF1, PSF2 or BDF font that show takes gives a text that packs back
// to the same bytes, strictly too, and one it refuses writes nothing; any text of a font is
// packed or refused, and what is packed is a whole font whose text packs back to it. The
// input's last byte picks the mark it starts with (none, PSF1's, PSF2's, BDF's, or the
// first line of a PSF1, PSF2 or BDF text), so that every input is one kind of font.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fonts/font_files.hpp"
#include "io/io.hpp"

namespace {

using bitmaptext::font_failure;
using bitmaptext::font_kind;
using bitmaptext::output_stream;

// What one run may write, near the largest buffer the conversions use.
constexpr std::size_t output_limit = std::size_t{1} << 21;

constexpr std::string_view marks[] = {"",
                                      "\x36\x04",
                                      "\x72\xb5\x4a\x86",
                                      "STARTFONT ",
                                      "PSF1 mode ",
                                      "PSF2 version 0 headersize 32 flags ",
                                      "BDF hex upper\n"};

[[noreturn]] void fail(const char* what, std::size_t expected, std::size_t got) {
  std::fprintf(stderr, "%s: expected %zu bytes, got %zu\n", what, expected, got);
  std::abort();
}

// The text a PSF2 header announces, roughly, so that a header of four thousand million
// glyphs is passed over rather than shown.
bool announces_too_much(std::string_view file) {
  if (file.size() < 32 || file.substr(0, 4) != marks[2]) return false;
  const auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(file[at + i]);
    return std::uint64_t{value};
  };
  const std::uint64_t glyphs = word(16), height = word(24), width = word(28);
  return glyphs * (64 + height * (((width + 7) / 8) * 8 + 1)) > output_limit;
}

struct result {
  font_failure failed;
  std::string output;
  bool overflowed;
};

result show(std::string_view file) {
  output_stream out(output_limit);
  font_failure failed =
      bitmaptext::show_any(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), out);
  return {failed, std::string(out.held(), out.held_size()), out.overflowed()};
}

result pack(std::string_view text, bool strict) {
  output_stream out(output_limit);
  font_failure failed = bitmaptext::pack_any(text.data(), text.size(), out, {strict});
  return {failed, std::string(out.held(), out.held_size()), out.overflowed()};
}

// A font that show takes comes back from its text, leniently and strictly.
void require_round_trip(std::string_view file, const char* what) {
  const result shown = show(file);
  if (shown.overflowed) return;
  if (shown.failed) {
    if (!shown.output.empty()) fail("a refused font wrote its text", 0, shown.output.size());
    return;
  }
  for (const bool strict : {false, true}) {
    const result packed = pack(shown.output, strict);
    if (packed.failed || packed.output != file) fail(what, file.size(), packed.output.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view mark = marks[data[size - 1] % std::size(marks)];
  std::string input(mark);
  input.append(reinterpret_cast<const char*>(data), size - 1);
  if (bitmaptext::font_of_file(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()) !=
      font_kind::none) {
    if (announces_too_much(input)) return 0;
    require_round_trip(input, "a font shown and packed");
    return 0;
  }
  // A text: what is packed is a whole font (or file of pictures) that comes back.
  const result packed = pack(input, false);
  if (packed.overflowed) return 0;
  // A refused text's output is the whole-file pack's to drop (it packs to memory first).
  if (packed.failed) return 0;
  if (packed.failed.kind == font_kind::none) return 0;
  if (announces_too_much(packed.output)) return 0;
  const result shown = show(packed.output);
  if (shown.failed) fail("a packed font is not whole", 0, packed.output.size());
  require_round_trip(packed.output, "a packed font shown and packed again");
  const result strict = pack(input, true);
  if (!strict.failed && strict.output != packed.output) {
    fail("a text packed strictly", packed.output.size(), strict.output.size());
  }
  return 0;
}
