// SPDX-License-Identifier: MIT
#include "conversion/line_buffer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace bitmaptext {
namespace {

// The buffer as the rules describe it: bytes without end, packed by their low bits.
struct naive_buffer {
  std::vector<char> bytes;
  // A negative width runs no step, and a width past the bytes held stops at their end, since later
  // resizes add only zeros there.
  void clear(std::int64_t clear_width) {
    for (std::int64_t i = 0; i < clear_width && static_cast<std::size_t>(i) < bytes.size(); ++i) {
      bytes[static_cast<std::size_t>(i)] = 0;
    }
  }
  void store(const std::string& line) {
    // The vector grows and never shrinks, so what a longer line left past the end of this one
    // stays.
    if (bytes.size() < line.size() + 1) bytes.resize(line.size() + 1, 0);
    std::copy(line.begin(), line.end(), bytes.begin());
    bytes[line.size()] = 0;
  }
  std::vector<std::uint8_t> row(std::size_t row_bytes) {
    if (bytes.size() < 8 * row_bytes) bytes.resize(8 * row_bytes, 0);
    std::vector<std::uint8_t> row(row_bytes);
    for (std::size_t i = 0; i < 8 * row_bytes; ++i) {
      // Pixel 0 lands in bit 7. The odd codes of "#" and "1" give a set bit, the even ones of ".",
      // "0" and a space a clear one.
      row[i / 8] = static_cast<std::uint8_t>(row[i / 8] | (bytes[i] & 1) << (7 - i % 8));
    }
    return row;
  }
};

std::vector<std::uint8_t> row_of(const line_buffer& buffer) {
  return {buffer.row(), buffer.row() + buffer.width() / 8};
}

TEST(LineBuffer, ShortLinesKeepWhatEarlierLinesLeft) {
  line_buffer buffer(1);
  buffer.store("0 1 1 0 0 0 0 0", 15);  // a header line: positions 0 to 7 are "0 1 1 0 "
  EXPECT_EQ(row_of(buffer), std::vector<std::uint8_t>{0x28});
  buffer.store("#", 1);  // the zero byte after it clears position 1
  EXPECT_EQ(row_of(buffer), std::vector<std::uint8_t>{0xA8});
  buffer.store("########", 8);
  buffer.clear(4);
  // Eight set pixels less the first four give 0x0F; this line then sets position 0 and its zero
  // byte clears position 1, so 0x8F.
  buffer.store("#", 1);
  EXPECT_EQ(row_of(buffer), std::vector<std::uint8_t>{0x8F});
  buffer.clear(-5);  // nothing
  EXPECT_EQ(row_of(buffer), std::vector<std::uint8_t>{0x8F});
  buffer.clear(1000);  // the whole row
  EXPECT_EQ(row_of(buffer), std::vector<std::uint8_t>{0x00});
}

TEST(LineBuffer, MatchesABufferWithoutEnd) {
  std::mt19937 random(11);
  for (std::size_t row_bytes : {0U, 1U, 2U, 3U, 5U, 31U, 32U, 33U, 200U}) {
    line_buffer buffer(row_bytes);
    naive_buffer naive;
    for (int step = 0; step < 400; ++step) {
      if (random() % 3 == 0) {
        // The cast comes before the subtraction, so widths run from -10 to 8 * row_bytes + 9
        // instead of wrapping round as unsigned.
        const auto clear_width = static_cast<std::int64_t>(random() % (8 * row_bytes + 20)) - 10;
        buffer.clear(clear_width);
        naive.clear(clear_width);
      } else {
        // Up to 11 characters more than the row holds, so overlong lines are compared too.
        std::string line(random() % (8 * row_bytes + 12), '\0');
        for (auto& c : line) c = "#.10 *\r"[random() % 7];
        buffer.store(line.data(), line.size());
        naive.store(line);
      }
      ASSERT_EQ(row_of(buffer), naive.row(row_bytes)) << "row_bytes " << row_bytes;
    }
  }
}

}  // namespace
}  // namespace bitmaptext
