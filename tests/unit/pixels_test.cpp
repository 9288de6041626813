// SPDX-License-Identifier: MIT
#include "pixels.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace bitmaptext {
namespace {

std::string expand_one(std::uint8_t byte) {
  char chars[8];
  expand_byte(byte, chars);
  return std::string(chars, 8);
}

TEST(Pixels, ByteShowsBit7First) {
  EXPECT_EQ(expand_one(0xA5), "#.#..#.#");
  EXPECT_EQ(expand_one(0x0F), "....####");
  EXPECT_EQ(expand_one(0x00), "........");
  EXPECT_EQ(expand_one(0xFF), "########");
  EXPECT_EQ(expand_one(0x01), ".......#");
}

TEST(Pixels, CharactersCountByTheirLowBit) {
  EXPECT_EQ(pack_byte("10*X #.1"), 0x85);
  EXPECT_EQ(pack_byte("#.#..#.#"), 0xA5);
  EXPECT_EQ(pack_byte(".#######"), 0x7F);
  EXPECT_EQ(pack_byte("\r\r\r\r\r\r\r\r"), 0xFF);
  const char high_bytes[] = "\x80\x81\xFE\xFF\x00\x01\x7F\x7E";
  EXPECT_EQ(pack_byte(high_bytes), 0x56);
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(pack_byte(expand_one(static_cast<std::uint8_t>(byte)).data()), byte);
  }
}

// Every kernel this processor runs against the one-byte rules, on every length near the
// kernels' block sizes and from unaligned starts.
class Kernels : public ::testing::TestWithParam<const pixel_kernels*> {};

TEST_P(Kernels, MatchTheOneByteRules) {
  const pixel_kernels* kernels = GetParam();
  if (!kernels->compiled_in) GTEST_SKIP() << kernels->name << " is not in this build";
  if (!kernels->supported()) GTEST_SKIP() << "this processor lacks " << kernels->name;
  std::mt19937 random(7);
  for (std::size_t count = 0; count < 80; ++count) {
    for (std::size_t offset = 0; offset < 3; ++offset) {
      std::vector<std::uint8_t> bytes(count + offset);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      std::string chars(8 * count + offset, '?');
      kernels->expand(bytes.data() + offset, count, chars.data() + offset);
      std::string expected(offset, '?');
      for (std::size_t i = 0; i < count; ++i) expected += expand_one(bytes[offset + i]);
      ASSERT_EQ(chars, expected) << kernels->name << " count " << count;

      std::string text(8 * count + offset, '\0');
      for (auto& c : text) c = static_cast<char>(random());
      std::vector<std::uint8_t> packed(count + 1, 0xAA);
      // Packing also tells whether a newline was among the characters.
      ASSERT_EQ(kernels->pack(text.data() + offset, count, packed.data()),
                text.find('\n', offset) == std::string::npos)
          << kernels->name << " count " << count;
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(packed[i], pack_byte(text.data() + offset + 8 * i)) << kernels->name;
      }
      ASSERT_EQ(packed[count], 0xAA) << kernels->name << " wrote past its output";
      if (count > 0) {
        std::string with_newline = text;
        with_newline[offset + random() % (8 * count)] = '\n';
        ASSERT_FALSE(kernels->pack(with_newline.data() + offset, count, packed.data()))
            << kernels->name << " count " << count;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryImplementation, Kernels, ::testing::ValuesIn(all_kernels()),
                         [](const auto& param) { return std::string(param.param->name); });

TEST(Kernels, PortableOnesAreLastAndRunEverywhere) {
  ASSERT_FALSE(all_kernels().empty());
  EXPECT_EQ(all_kernels().back(), &portable_kernels());
  EXPECT_TRUE(portable_kernels().runs_here());
}

}  // namespace
}  // namespace bitmaptext
