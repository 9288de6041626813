// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "format/bitmap_header.hpp"

namespace bitmaptext {
namespace {

TEST(HeaderWords, ReadHighByteFirstAsUnsigned) {
  // 0x80 0x00 is 128 * 256 = 32768, which a signed 16-bit word would make negative; 0x00 0xFF
  // would come out as -1 if the low byte were sign-extended.
  const std::uint8_t bytes[] = {0x80, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x01, 0x00};
  EXPECT_EQ(read_word(bytes), 32768);
  EXPECT_EQ(read_word(bytes + 2), 65535);
  EXPECT_EQ(read_word(bytes + 4), 255);
  EXPECT_EQ(read_word(bytes + 6), 256);
}

TEST(HeaderWords, WriteKeepsTheLow16Bits) {
  // The value is taken modulo 65536: 65537 is 0x10001 and leaves 00 01, -2 leaves FF FE, and
  // -2147483648 has no low bits set and leaves 00 00.
  const struct {
    std::int64_t value;
    std::uint8_t high, low;
  } cases[] = {{0, 0x00, 0x00},          {16, 0x00, 0x10},    {65535, 0xFF, 0xFF},
               {-1, 0xFF, 0xFF},         {65536, 0x00, 0x00}, {65537, 0x00, 0x01},
               {-2, 0xFF, 0xFE},         {256, 0x01, 0x00},   {2147483647, 0xFF, 0xFF},
               {-2147483648, 0x00, 0x00}};
  for (const auto& c : cases) {
    std::uint8_t bytes[2];
    write_word(c.value, bytes);
    EXPECT_EQ(bytes[0], c.high) << c.value;
    EXPECT_EQ(bytes[1], c.low) << c.value;
  }
}

TEST(HeaderLine, NamedWordsAndDecimalLine) {
  const std::uint8_t bytes[] = {0x00, 0x10, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01,
                                0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05};
  const bitmap_header header = read_header(bytes);
  EXPECT_EQ(header.clear_width(), 16);
  EXPECT_EQ(header.row_count(), 2);
  EXPECT_EQ(header.row_bytes(), 2);
  char line[max_header_line];
  // The string is built from the returned length, which counts the newline, so the line needs no
  // terminating NUL.
  EXPECT_EQ(std::string(line, write_header_line(header, line)), "16 2 2 1 2 3 4 5\n");
}

TEST(HeaderLine, LongestLineFitsItsBound) {
  bitmap_header header;
  // Five digits is the most a 16-bit word takes, so the bound is 8 * 5 digits, 7 spaces and a
  // newline: 48 characters. The test asks for equality, so a bound that is merely large enough
  // fails too.
  header.words.fill(65535);
  char line[max_header_line];
  const std::size_t length = write_header_line(header, line);
  EXPECT_EQ(length, max_header_line);
  EXPECT_EQ(std::string(line, length), "65535 65535 65535 65535 65535 65535 65535 65535\n");
}

}  // namespace
}  // namespace bitmaptext
