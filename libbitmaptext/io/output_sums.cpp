// SPDX-License-Identifier: MIT
#include "io/output_sums.hpp"

#include <cstring>

namespace bitmaptext {

// Four lanes of multiply and shift over 8-byte words, so that the multiplies overlap: a block
// is summed at several bytes a cycle. It tells a changed block from the one it replaces; it
// need not stand against a block made to collide.
std::uint64_t output_sums::sum(const char* data, std::size_t n) {
  constexpr std::uint64_t odd = 0x9E3779B97F4A7C15U;
  std::uint64_t lanes[4] = {n, n ^ 0x243F6A8885A308D3U, n ^ 0x13198A2E03707344U,
                            n ^ 0xA4093822299F31D0U};
  std::size_t at = 0;
  for (; at + 32 <= n; at += 32) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      std::uint64_t word;
      std::memcpy(&word, data + at + 8 * lane, 8);
      lanes[lane] = (lanes[lane] ^ word) * odd;
      lanes[lane] ^= lanes[lane] >> 29;
    }
  }
  std::uint64_t total = lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
  for (; at < n; ++at) total = (total ^ static_cast<unsigned char>(data[at])) * odd;
  return total ^ (total >> 31);
}

}  // namespace bitmaptext
