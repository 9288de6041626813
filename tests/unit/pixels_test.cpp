// SPDX-License-Identifier: MIT
#include "pixels/pixels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_names.hpp"
#include "pixels/cpu_family.hpp"
#include "reference.hpp"

namespace bitmaptext {
namespace {

using reference::expand_byte;
using reference::pack_byte;

// The plain rules that the kernels are held to.
TEST(Pixels, OneByteRules) {
  EXPECT_EQ(expand_byte(0xA5), "#.#..#.#");
  EXPECT_EQ(expand_byte(0x01), ".......#");
  EXPECT_EQ(pack_byte("10*X #.1"), 0x85);
  EXPECT_EQ(pack_byte("\r\r\r\r\r\r\r\r"), 0xFF);
  const char high_bytes[] = "\x80\x81\xFE\xFF\x00\x01\x7F\x7E";
  EXPECT_EQ(pack_byte(high_bytes), 0x56);
}

// Every kernel this processor runs, on every length near the kernels' block sizes and from
// unaligned starts; and the row paths on top of them, at every narrow width and some wide.
class Kernels : public ::testing::TestWithParam<const pixel_kernels*> {
 protected:
  void SetUp() override {
    if (!GetParam()->supported()) GTEST_SKIP() << "this processor lacks " << GetParam()->name;
    use_kernels(GetParam());
  }
  void TearDown() override { use_kernels(nullptr); }
};

TEST_P(Kernels, MatchTheOneByteRules) {
  const pixel_kernels* kernels = GetParam();
  std::mt19937 random(7);
  for (std::size_t count = 0; count < 80; ++count) {
    for (std::size_t offset = 0; offset < 3; ++offset) {
      std::vector<std::uint8_t> bytes(count + offset);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      std::string chars(8 * count + offset, '?');
      kernels->expand(bytes.data() + offset, count, chars.data() + offset);
      std::string expected(offset, '?');
      for (std::size_t i = 0; i < count; ++i) expected += expand_byte(bytes[offset + i]);
      ASSERT_EQ(chars, expected) << "count " << count;

      std::string text(8 * count + offset, '\0');
      for (auto& c : text) c = static_cast<char>(random());
      std::vector<std::uint8_t> packed(count + 1, 0xAA);
      // Packing also tells whether a newline was among the characters.
      ASSERT_EQ(kernels->pack(text.data() + offset, count, packed.data()),
                text.find('\n', offset) == std::string::npos)
          << "count " << count;
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(packed[i], pack_byte(text.data() + offset + 8 * i)) << "count " << count;
      }
      ASSERT_EQ(packed[count], 0xAA) << "wrote past its output";
      if (count > 0) {
        std::string with_newline = text;
        with_newline[offset + random() % (8 * count)] = '\n';
        ASSERT_FALSE(kernels->pack(with_newline.data() + offset, count, packed.data()))
            << "count " << count;
      }
    }
  }
}

// The newline count that the narrow paths check each group of lines with, on every length
// near a vector's and from unaligned starts, with newlines thick and thin.
TEST_P(Kernels, CountNewlinesAsThePlainCountDoes) {
  const pixel_kernels* kernels = GetParam();
  std::mt19937 random(11);
  for (std::size_t count = 0; count < 140; ++count) {
    for (std::size_t offset = 0; offset < 3; ++offset) {
      for (const unsigned one_in : {2U, 9U, 1000U}) {
        std::string text(count + offset, '#');
        for (auto& c : text) c = random() % one_in == 0 ? '\n' : static_cast<char>(random());
        const auto expected = static_cast<std::size_t>(
            std::count(text.begin() + static_cast<long>(offset), text.end(), '\n'));
        ASSERT_EQ(kernels->count_newlines(text.data() + offset, count), expected)
            << "count " << count << ", offset " << offset;
      }
    }
  }
}

TEST_P(Kernels, RowsMatchTheOneByteRules) {
  std::mt19937 random(11);
  std::vector<std::size_t> widths;
  for (std::size_t w = 0; w <= 40; ++w) widths.push_back(w);
  for (std::size_t w : {63, 64, 65, 200}) widths.push_back(w);
  for (const std::size_t row_bytes : widths) {
    for (const std::size_t rows : {0, 1, 2, 63, 64, 65, 130}) {
      std::vector<std::uint8_t> bytes(rows * row_bytes);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      std::string expected;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        expected += expand_byte(bytes[i]);
        if ((i + 1) % row_bytes == 0) expected += '\n';
      }
      if (row_bytes == 0) expected.assign(rows, '\n');
      std::string text(expected.size() + 1, '?');
      expand_rows(bytes.data(), row_bytes, rows, text.data());
      ASSERT_EQ(text, expected + '?') << row_bytes << " bytes, " << rows << " rows";
      text.pop_back();

      // Any characters at all, and then a line of another shape anywhere.
      for (char& c : text) {
        if (c == '\n') continue;
        c = static_cast<char>(random());
        if (c == '\n') c = '.';
      }
      std::vector<std::uint8_t> packed(rows * row_bytes + 1, 0xAA);
      ASSERT_EQ(pack_rows(text.data(), row_bytes, rows, packed.data()), rows);
      for (std::size_t i = 0; i < rows * row_bytes; ++i) {
        ASSERT_EQ(packed[i], pack_byte(text.data() + i / row_bytes * (8 * row_bytes + 1) +
                                       8 * (i % row_bytes)))
            << row_bytes << " bytes, byte " << i;
      }
      ASSERT_EQ(packed.back(), 0xAA) << "wrote past its output";
      if (rows == 0) continue;
      const std::size_t broken = random() % rows, stride = 8 * row_bytes + 1;
      std::string other_shape = text;
      const bool move_newline = row_bytes > 0 && random() % 2;
      if (move_newline) {
        other_shape[broken * stride + random() % (8 * row_bytes)] = '\n';
      } else {
        other_shape[broken * stride + 8 * row_bytes] = '#';
      }
      EXPECT_EQ(pack_rows(other_shape.data(), row_bytes, rows, packed.data()), broken)
          << row_bytes << " bytes, line " << broken << (move_newline ? " short" : " long");
      for (std::size_t i = 0; i < broken * row_bytes; ++i) {
        ASSERT_EQ(packed[i], pack_byte(text.data() + i / row_bytes * stride + 8 * (i % row_bytes)))
            << row_bytes << " bytes, before the broken line, byte " << i;
      }
    }
  }
}

// The narrow paths check a run's newlines in pieces (a vector, a group of lines, a block):
// a line of another shape is found wherever it lies among them, and the lines before it are
// packed. Every place in the lines where a piece can begin or end, for the narrowest widths
// every place there is.
TEST_P(Kernels, NarrowRunsStopAtTheFirstLineOfAnotherShape) {
  std::mt19937 random(13);
  for (const std::size_t row_bytes : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31}) {
    const std::size_t rows = 70, stride = 8 * row_bytes + 1;
    std::string text(rows * stride, '\n');
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i % stride != stride - 1) text[i] = "#.10*\r"[random() % 6];
    }
    std::vector<std::size_t> broken_lines;
    for (std::size_t line = 0; line < rows; ++line) {
      if (row_bytes <= 3 || line < 2 || line % 16 < 2 || line % 16 == 15 || line + 1 == rows) {
        broken_lines.push_back(line);
      }
    }
    for (const std::size_t line : broken_lines) {
      for (std::size_t at = line * stride; at < (line + 1) * stride; ++at) {
        std::string other_shape = text;
        // A newline early makes the line short; one replaced makes it run into the next.
        other_shape[at] = at % stride == stride - 1 ? '#' : '\n';
        std::vector<std::uint8_t> packed(rows * row_bytes + 1, 0xAA);
        ASSERT_EQ(pack_rows(other_shape.data(), row_bytes, rows, packed.data()), line)
            << row_bytes << " bytes, character " << at;
        for (std::size_t i = 0; i < line * row_bytes; ++i) {
          ASSERT_EQ(packed[i],
                    pack_byte(text.data() + i / row_bytes * stride + 8 * (i % row_bytes)))
              << row_bytes << " bytes, character " << at << ", byte " << i;
        }
        ASSERT_EQ(packed.back(), 0xAA) << "wrote past its output";
      }
    }
  }
}

// The digits that lead eight characters, and their value, beside a plain count: every
// length, every character after them, and the characters beside the digits' range.
TEST(Pixels, LeadingDecimalOfEightCharacters) {
  std::mt19937 random(19);
  for (unsigned digits = 0; digits <= 8; ++digits) {
    for (unsigned after = 0; after < 256; ++after) {
      char chars[8];
      std::uint64_t value = 0;
      for (unsigned i = 0; i < 8; ++i) {
        if (i < digits) {
          chars[i] = static_cast<char>('0' + random() % 10);
          value = value * 10 + static_cast<unsigned>(chars[i] - '0');
        } else {
          // The first character after the digits is each one in turn, the others anything.
          chars[i] = static_cast<char>(i == digits ? after : random());
        }
      }
      const bool digit_after = digits < 8 && after >= '0' && after <= '9';
      if (digit_after) continue;
      const portable::leading_decimal got = portable::read_leading_decimal(chars);
      ASSERT_EQ(got.digits, digits) << "character after " << after;
      ASSERT_EQ(got.value, digits == 0 ? 0 : value) << "character after " << after;
    }
  }
}

// The plain rule for a line of C source for a one-byte row: "  0x", two hexadecimal digits,
// ", /* ", eight characters that are neither '*' nor a newline, and " */" and a newline.
bool plain_byte_line(std::string_view line, std::uint8_t& byte) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (line.size() != 23 || line.substr(0, 4) != "  0x" || !hex(line[4]) || !hex(line[5]) ||
      line.substr(6, 5) != ", /* " || line.substr(19) != " */\n" ||
      line.substr(11, 8).find_first_of("*\n") != std::string_view::npos) {
    return false;
  }
  byte = static_cast<std::uint8_t>(std::stoul(std::string(line.substr(4, 2)), nullptr, 16));
  return true;
}

// Lines of C source read in runs: every length cut short, every room, and a character
// changed anywhere in the lines where the vector paths begin and end.
TEST_P(Kernels, ByteLinesAsThePlainRuleReadsThem) {
  const pixel_kernels* kernels = GetParam();
  std::mt19937 random(17);
  constexpr std::size_t lines = 40, length = 23;
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    char line[length + 1];
    std::snprintf(line, sizeof line, random() % 2 ? "  0x%02x, /* " : "  0x%02X, /* ",
                  static_cast<unsigned>(random() % 256));
    text += line;
    for (int k = 0; k < 8; ++k) text += "#.01 /x\t"[random() % 8];
    text += " */\n";
  }
  const auto expect_lines = [&](const std::string& in, std::size_t count, std::size_t room,
                                const std::string& what) {
    std::vector<std::uint8_t> expected, out(lines + 1, 0xAA);
    for (std::uint8_t byte = 0;
         expected.size() < room && length * (expected.size() + 1) <= count &&
         plain_byte_line(std::string_view(in).substr(length * expected.size(), length), byte);) {
      expected.push_back(byte);
    }
    const std::size_t n = kernels->read_byte_lines(in.data(), count, out.data(), room);
    ASSERT_EQ(n, expected.size()) << what;
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << what;
    ASSERT_EQ(out[n], 0xAA) << what << ": wrote past its lines";
  };
  for (std::size_t count = 0; count <= text.size(); ++count) {
    expect_lines(text, count, lines, "cut to " + std::to_string(count));
  }
  for (std::size_t room = 0; room <= lines; ++room) {
    expect_lines(text, text.size(), room, "room " + std::to_string(room));
  }
  for (const std::size_t line : {0, 1, 2, 7, 8, 30, 31, 32, 36, 37, 38, 39}) {
    for (std::size_t at = line * length; at < (line + 1) * length; ++at) {
      for (const char c : {'*', '\n', 'g', ' ', '0', 'X', '/'}) {
        std::string changed = text;
        changed[at] = c;
        expect_lines(changed, changed.size(), lines,
                     "character " + std::to_string(at) + " made '" + c + "'");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryImplementation, Kernels, ::testing::ValuesIn(all_kernels()),
                         [](const auto& param) { return std::string(param.param->name); });

// Which processors get the pext path: those that run pext in a few cycles, never the AMD
// families that run it as slow microcode.
TEST(Kernels, PextOnlyWhereItIsFast) {
  struct processor {
    const char* vendor;
    std::uint32_t signature;  // CPUID leaf 1, EAX
    unsigned family;
    bool fast;
  };
  const processor processors[] = {
      {"GenuineIntel", 0x000306C3, 0x06, true},   // Haswell
      {"GenuineIntel", 0x000806C1, 0x06, true},   // Tiger Lake
      {"AuthenticAMD", 0x00660F01, 0x15, false},  // Excavator
      {"AuthenticAMD", 0x00800F11, 0x17, false},  // Zen 1
      {"AuthenticAMD", 0x00830F10, 0x17, false},  // Zen 2
      {"HygonGenuine", 0x00900F01, 0x18, false},  // Dhyana, a Zen 1
      {"AuthenticAMD", 0x00A00F11, 0x19, true},   // Zen 3
      {"AuthenticAMD", 0x00A60F12, 0x19, true},   // Zen 4
      {"AuthenticAMD", 0x00B40F40, 0x1A, true},   // Zen 5
      {"CentaurHauls", 0x000006FE, 0x06, false},
  };
  for (const processor& p : processors) {
    EXPECT_EQ(cpu_family(p.signature), p.family) << p.vendor << std::hex << " " << p.signature;
    EXPECT_EQ(pext_is_fast(p.vendor, cpu_family(p.signature)), p.fast)
        << p.vendor << std::hex << " " << p.signature;
  }
}

TEST(Kernels, PortableOnesAreLastAndRunEverywhere) {
  ASSERT_FALSE(all_kernels().empty());
  EXPECT_STREQ(all_kernels().back()->name, "portable");
  EXPECT_TRUE(all_kernels().back()->supported());
}

}  // namespace
}  // namespace bitmaptext
