// How much the conversions read and write at a time. Each size was chosen by the throughput
// benchmark (bench/) on 64 MiB packed and 512 MiB of text, from files to /dev/null.
#pragma once

#include <cstddef>

namespace bitmaptext {

// The decoder's reads: 64 KiB of packed rows become 512 KiB of text, which fits the
// output buffer below in one piece. Smaller reads cost more system calls per byte; larger
// ones make the text overflow the L2 cache before it is written.
inline constexpr std::size_t decode_read_size = std::size_t{1} << 16;
// One read's worth of text with room to spare for the newlines it ends.
inline constexpr std::size_t decode_write_size = 8 * decode_read_size + 4096;

// The encoder's reads: 512 KiB of text, packed straight from the read buffer. Smaller reads
// spend more in system calls; the read buffer stays warm in a 512 KiB L2 cache.
inline constexpr std::size_t encode_read_size = std::size_t{1} << 19;
// The packed output is an eighth of the text: 128 KiB gathers about two reads' worth.
inline constexpr std::size_t encode_write_size = std::size_t{1} << 17;

}  // namespace bitmaptext
