#include "pixels.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace bitmaptext {
namespace {

// Byte value to its eight characters, laid out so that one little-endian store writes them.
constexpr std::array<std::uint64_t, 256> make_expand_table() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint64_t chars = 0;
    for (unsigned k = 0; k < 8; ++k) {
      const bool set = (byte >> (7 - k)) & 1U;
      chars |= std::uint64_t{static_cast<unsigned char>(set ? set_pixel : clear_pixel)} << (8 * k);
    }
    table[byte] = chars;
  }
  return table;
}
constexpr auto expand_table = make_expand_table();

static_assert(std::endian::native == std::endian::little, "the word-wide kernels assume it");

// Keeps the low bit of each of eight characters and gathers them into the top byte, character 0
// becoming bit 7; the partial products never overlap, so nothing carries.
inline std::uint8_t gather_low_bits(std::uint64_t chars) {
  return static_cast<std::uint8_t>(((chars & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56);
}

void portable_expand(const std::uint8_t* in, std::size_t count, char* out) {
  for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 8 * i, &expand_table[in[i]], 8);
}

bool portable_pack(const char* in, std::size_t count, std::uint8_t* out) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  std::uint64_t newline_seen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t chars;
    std::memcpy(&chars, in + 8 * i, 8);
    out[i] = gather_low_bits(chars);
    // The classic test for a zero byte, applied to the characters with newlines made zero.
    const std::uint64_t x = chars ^ (ones * '\n');
    newline_seen |= (x - ones) & ~x & (ones << 7);
  }
  return newline_seen == 0;
}

}  // namespace

void expand_byte(std::uint8_t byte, char* out) {
  std::memcpy(out, &expand_table[byte], 8);
}

std::uint8_t pack_byte(const char* chars) {
  std::uint64_t word;
  std::memcpy(&word, chars, 8);
  return gather_low_bits(word);
}

const pixel_kernels& portable_kernels() {
  static constexpr pixel_kernels kernels{"portable", portable_expand, portable_pack};
  return kernels;
}

}  // namespace bitmaptext
