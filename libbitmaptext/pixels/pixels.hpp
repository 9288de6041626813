// SPDX-License-Identifier: MIT
// The pixel rules of the text picture: a body byte shown as eight characters, bit 7 first,
// and eight characters read back by the least significant bit of each character code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/pixel_chars.hpp"
#include "pixels/kernel_set.hpp"
#include "pixels/portable_words.hpp"

namespace bitmaptext {

// count bytes to 8 x count characters.
void expand_bytes(const std::uint8_t* in, std::size_t count, char* out);
// 8 x count characters to count bytes; false when a newline was among the characters, so
// that a row line can be packed and checked for its length in one pass.
bool pack_bytes(const char* in, std::size_t count, std::uint8_t* out);

// A few bytes packed in place, where a kernel call would cost more than their pixels (the
// line buffer's header line, and the partial byte of a short line); no newline check.
inline void pack_few_bytes(const char* in, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = portable::gather_low_bits(portable::load_word(in + 8 * i));
  }
}

// Many rows at once, so that narrow rows cost little each: `rows` rows of row_bytes bytes,
// each shown as its line of 8 x row_bytes characters and a newline.
void expand_rows(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows, char* out);
// The reverse, for lines as expand_rows writes them but with any characters in them. Packs
// the leading lines of exactly 8 x row_bytes characters and a newline, up to `rows`; says
// how many there were. The output past those rows is left undefined.
std::size_t pack_rows(const char* in, std::size_t row_bytes, std::size_t rows, std::uint8_t* out);

// C source's lines of one byte (pixels/byte_lines.hpp): the leading ones of the count
// characters at in, at most room of them, their bytes to out; says how many.
std::size_t read_byte_lines(const char* in, std::size_t count, std::uint8_t* out, std::size_t room);

// Every implementation built in, best first; the portable one, which runs everywhere, is
// last. The functions above use the first that this processor supports.
std::span<const pixel_kernels* const> all_kernels();

// Makes the functions above use these kernels, or the best ones again for null; for tests,
// so that whole conversions can be run on every implementation.
void use_kernels(const pixel_kernels* kernels);

}  // namespace bitmaptext
