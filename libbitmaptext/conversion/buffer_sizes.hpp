// SPDX-License-Identifier: MIT
// How much the conversions read and write at a time. The figures are the best of seven runs
// in CPU time, converting a random 8192 x 8192-byte picture (64 MiB packed, 512 MiB as text)
// from a file to /dev/null on an AVX2 machine with 512 KiB of L2 cache per core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bitmaptext {

// The decoder's reads: 64 KiB of packed rows become 512 KiB of text, which the output buffer
// takes in one piece. Reads of 16 KiB, 64 KiB, 256 KiB and 1 MiB took 19.3, 17.2, 15.7 and
// 16.3 ms; 256 KiB would save a tenth but needs a 2 MiB output buffer, and resident memory
// is kept under 2 MiB.
inline constexpr std::size_t decode_read_size = std::size_t{1} << 16;
// One read's worth of text with room to spare for the newlines it ends: 17.2 ms, against
// 18.5 ms when a read's text takes four writes of 128 KiB.
inline constexpr std::size_t decode_write_size = 8 * decode_read_size + 4096;
// Every page of a buffer costs its first touch (the system zeroes it), which for a picture
// of a few MiB is more than the extra reads and writes of smaller buffers: a picture whose
// text is below small_text gets reads of small_read_size, and an output buffer to match.
// 65535 rows of 1 byte (576 KiB of text): 0.92 of cat of the text in CPU time, against 1.07
// with the usual sizes; on 8192 rows of 8192 bytes the small sizes cost 1.16 times as much.
inline constexpr std::size_t small_text = std::size_t{4} << 20;
inline constexpr std::size_t small_read_size = std::size_t{1} << 14;
inline constexpr std::size_t small_write_size = 8 * small_read_size + 4096;

struct read_and_write_sizes {
  std::size_t read;
  std::size_t write;
};

// The decoder's sizes for a picture of `text` characters.
constexpr read_and_write_sizes decode_sizes_for(std::uint64_t text) {
  return text < small_text ? read_and_write_sizes{small_read_size, small_write_size}
                           : read_and_write_sizes{decode_read_size, decode_write_size};
}

// The encoder's reads: 512 KiB of text, packed straight from the read buffer. Reads of
// 128 KiB, 512 KiB and 2 MiB cost the same within the noise (63 to 72 ms) from a file; 128 KiB
// touches fewer pages, which a small picture feels (0.92 of the time on 65535 rows of 1
// byte), but from a pipe every read also wakes the writer: bitmap2txt | txt2bitmap took 1.11
// times as long with 128 KiB, and from a file 128 KiB cost 1.05 times as much on 8192 x 8192.
inline constexpr std::size_t encode_read_size = std::size_t{1} << 19;
// The packed output is an eighth of the text. Writes of 32 KiB cost 77 ms against 64 ms for
// 128 KiB; 512 KiB gained nothing (72 ms).
inline constexpr std::size_t encode_write_size = std::size_t{1} << 17;

// Whole files of pictures, shown: reads of the decoder's size, into a window that holds a
// picture of up to show_window bytes whole, so that a picture is known to be complete before
// any of its text is written. A larger one is shown as it arrives, unless the input's size
// tells beforehand.
inline constexpr std::size_t show_window = std::size_t{1} << 20;
// Their text goes out through the small pictures' output buffer, which stays in the cache:
// 0.96 of the CPU time of the usual one on a font of 200,000 glyphs of 8 x 16 pixels, and the
// same on six times as many (medians of 31 and 11 pairs).
inline constexpr std::size_t show_write_size = small_write_size;

// Whole files of pictures, packed: the first pass, which checks the text, keeps its output
// while that stays below held_output_part of the text plus held_output_base, and the output
// is then written from memory; a larger output is made again by a second pass. A font of
// 8 x 16 glyphs packs to a fifth of its text, so 32 MB of it take one pass; and memory stays
// near the text's own size, which is held whole.
inline constexpr std::size_t held_output_base = std::size_t{4} << 20;
inline constexpr std::size_t held_output_part = 10;
constexpr std::size_t held_output_limit(std::size_t text) {
  return held_output_base + text / held_output_part;
}

}  // namespace bitmaptext
