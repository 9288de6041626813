// SPDX-License-Identifier: MIT
// The AVX2 kernels, for the table's other x86 entries to build on. Call them only where
// avx2_pixel_kernels.supported() says yes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixels/built_in.hpp"

#if BITMAPTEXT_AVX2_KERNELS

namespace bitmaptext::avx2 {

void expand(const std::uint8_t* in, std::size_t count, char* out);
bool pack(const char* in, std::size_t count, std::uint8_t* out);
std::size_t count_newlines(const char* in, std::size_t count);
// Runs of narrow lines: a line at a time in vectors for rows of 4 bytes and more, the portable
// path for narrower ones (pixels/narrow_words.hpp).
std::size_t pack_narrow_rows(const char* in, std::size_t row_bytes, std::size_t rows,
                             std::uint8_t* out);
// Narrow rows shown: rows of one byte, a font's, 16 at a time in vectors; the portable path
// for the others.
void expand_narrow_rows(const std::uint8_t* in, std::size_t row_bytes, std::size_t rows, char* out);
// C source's lines of one byte, a line to a vector; the portable form for the last ones.
std::size_t read_byte_lines(const char* in, std::size_t count, std::uint8_t* out, std::size_t room);

}  // namespace bitmaptext::avx2

#endif
