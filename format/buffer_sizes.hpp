// SPDX-License-Identifier: MIT
// How much the conversions read and write at a time. The figures are the best of seven runs
// in CPU time, converting a random 8192 x 8192-byte picture (64 MiB packed, 512 MiB as text)
// from a file to /dev/null on an AVX2 machine with 512 KiB of L2 cache per core.
#pragma once

#include <cstddef>

namespace bitmaptext {

// The decoder's reads: 64 KiB of packed rows become 512 KiB of text, which the output buffer
// takes in one piece. Reads of 16 KiB, 64 KiB, 256 KiB and 1 MiB took 19.3, 17.2, 15.7 and
// 16.3 ms; 256 KiB would save a tenth but needs a 2 MiB output buffer, and resident memory
// is kept under 2 MiB.
inline constexpr std::size_t decode_read_size = std::size_t{1} << 16;
// One read's worth of text with room to spare for the newlines it ends: 17.2 ms, against
// 18.5 ms when a read's text takes four writes of 128 KiB.
inline constexpr std::size_t decode_write_size = 8 * decode_read_size + 4096;

// The encoder's reads: 512 KiB of text, packed straight from the read buffer. Reads of
// 128 KiB, 512 KiB and 2 MiB cost the same within the noise (63 to 72 ms); the middle one
// keeps the buffer near the size of the L2 cache.
inline constexpr std::size_t encode_read_size = std::size_t{1} << 19;
// The packed output is an eighth of the text. Writes of 32 KiB cost 77 ms against 64 ms for
// 128 KiB; 512 KiB gained nothing (72 ms).
inline constexpr std::size_t encode_write_size = std::size_t{1} << 17;

}  // namespace bitmaptext
