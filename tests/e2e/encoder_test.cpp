// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "run_program.hpp"

namespace e2e {
namespace {

struct encoder_case {
  const char* name;
  std::string input;
  std::string output_hex;
  int status;
  std::string diagnostic;  // all of standard error
};

const encoder_case cases[] = {
    {"two rows", "16 2 2 1 2 3 4 5\n#.#..#.#....####\n########........\n",
     "00 10 00 02 00 02 00 01 00 02 00 03 00 04 00 05 A5 0F FF 00", 0, ""},
    {"missing rows are zero bytes", "8 3 1 0 0 0 0 0\n########\n",
     "00 08 00 03 00 01 00 00 00 00 00 00 00 00 00 00 FF 00 00", 0, ""},
    {"short line, cleared row", "8 1 1 0 0 0 0 0\n#\n",
     "00 08 00 01 00 01 00 00 00 00 00 00 00 00 00 00 80", 0, ""},
    {"short line over the header line", "0 1 1 0 0 0 0 0\n#\n",
     "00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 00 A8", 0, ""},
    {"short line over the row before", "4 2 1 0 0 0 0 0\n########\n#\n",
     "00 04 00 02 00 01 00 00 00 00 00 00 00 00 00 00 FF 8F", 0, ""},
    {"two-byte rows", "16 2 2 0 0 0 0 0\n################\n#.\n",
     "00 10 00 02 00 02 00 00 00 00 00 00 00 00 00 00 FF FF 80 00", 0, ""},
    {"characters count by parity", "16 1 2 0 0 0 0 0\n10*X #.1\r0101....\n",
     "00 10 00 01 00 02 00 00 00 00 00 00 00 00 00 00 85 A8", 0, ""},
    {"values modulo 65536", "-1 0 0 65535 65536 1 -2 256\n",
     "FF FF 00 00 00 00 FF FF 00 00 00 01 FF FE 01 00", 0, ""},
    {"loose header line", "  7   1 1 0 0 0 0 0 trailing\n.#######\n",
     "00 07 00 01 00 01 00 00 00 00 00 00 00 00 00 00 7F", 0, ""},
    {"last line without newline", "8 1 1 0 0 0 0 0\n#######.",
     "00 08 00 01 00 01 00 00 00 00 00 00 00 00 00 00 FE", 0, ""},
    {"header without newline", "8 2 1 0 0 0 0 0",
     "00 08 00 02 00 01 00 00 00 00 00 00 00 00 00 00 00 00", 0, ""},
    {"a short line that ends where a full one would", "8 2 1 0 0 0 0 0\n###\n####\n",
     "00 08 00 02 00 01 00 00 00 00 00 00 00 00 00 00 E0 F0", 0, ""},
    {"row lines past the row count are not read", "8 1 1 0 0 0 0 0\n#\nnot a row\n",
     "00 08 00 01 00 01 00 00 00 00 00 00 00 00 00 00 80", 0, ""},
    {"negative clear width clears nothing", "-3 2 1 0 0 0 0 0\n########\n#\n",
     "FF FD 00 02 00 01 00 00 00 00 00 00 00 00 00 00 FF BF", 0, ""},
    {"clear width past the row clears it all", "70000 2 1 0 0 0 0 0\n########\n#\n",
     "11 70 00 02 00 01 00 00 00 00 00 00 00 00 00 00 FF 80", 0, ""},
    {"empty input", "", "", 1, "txt2bitmap: input is empty: there is no header line\n"},
    {"empty header line", "\n########\n", "", 1, "txt2bitmap: header line holds 0 of 8 numbers\n"},
    {"too few numbers", "16 2 2 1 2 3 4\n", "", 1,
     "txt2bitmap: header line holds 7 of 8 numbers\n"},
    {"not a number", "16 2 x 1 2 3 4 5\n", "", 1, "txt2bitmap: header line holds 2 of 8 numbers\n"},
    {"number too large", "16 2 2 1 2 3 4 2147483648\n", "", 1,
     "txt2bitmap: header number 8 is outside the signed 32-bit range\n"},
    {"number too small", "-2147483649 2 2 1 2 3 4 5\n", "", 1,
     "txt2bitmap: header number 1 is outside the signed 32-bit range\n"},
    {"negative row count", "8 -1 1 0 0 0 0 0\n", "", 1, "txt2bitmap: row count -1 is negative\n"},
    {"negative row bytes", "8 1 -1 0 0 0 0 0\n", "", 1,
     "txt2bitmap: row bytes -1 is outside 0 to 65535\n"},
    {"row bytes too large", "8 1 65536 0 0 0 0 0\n", "", 1,
     "txt2bitmap: row bytes 65536 is outside 0 to 65535\n"},
};

TEST(Encoder, Cases) {
  for (const encoder_case& c : cases) {
    for (input_kind kind : {input_kind::file, input_kind::pipe}) {
      const run_result r = run(txt2bitmap(), c.input, {.input = kind});
      EXPECT_EQ(to_hex(r.out), c.output_hex) << c.name;
      EXPECT_EQ(r.status, c.status) << c.name;
      EXPECT_EQ(r.err, c.diagnostic) << c.name;
    }
  }
}

// The row count is used whole while its header word is stored modulo 65536.
TEST(Encoder, RowCountAbove65535) {
  std::string input = "8 65537 1 0 0 0 0 0\n";
  for (int i = 0; i < 65537; ++i) input += i % 2 ? "#.......\n" : ".......#\n";
  const run_result r = run(txt2bitmap(), input);
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.out.size(), 16 + 65537);
  EXPECT_EQ(to_hex(r.out.substr(0, 16)), "00 08 00 01 00 01 00 00 00 00 00 00 00 00 00 00");
  for (std::size_t i = 0; i < 65537; ++i) {
    ASSERT_EQ(static_cast<unsigned char>(r.out[16 + i]), i % 2 ? 0x80 : 0x01) << i;
  }
}

// Lines of any length: a row of 4000 bytes in one line of 32000 characters, then a line far
// longer than its row whose extra characters are ignored, then a short line that keeps the
// tail the first line left (clear width 8 clears only the first byte).
TEST(Encoder, LongLinesAndWideRows) {
  const std::size_t row_bytes = 4000;
  std::string input = "8 3 " + std::to_string(row_bytes) + " 0 0 0 0 0\n";
  std::string first, expected(16, '\0');
  for (std::size_t i = 0; i < 8 * row_bytes; ++i) first += (i * 7 % 5 < 2) ? '#' : '.';
  input += first + "\n";
  input += std::string(8 * row_bytes, '#') + std::string(50000, '.') + "\n";
  input += "#.\n";
  const run_result r = run(txt2bitmap(), input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.out.size(), 16 + 3 * row_bytes);
  for (std::size_t i = 0; i < row_bytes; ++i) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < 8; ++k) byte |= (first[8 * i + k] == '#' ? 1U : 0U) << (7 - k);
    ASSERT_EQ(static_cast<unsigned char>(r.out[16 + i]), byte) << "row 0 byte " << i;
    ASSERT_EQ(static_cast<unsigned char>(r.out[16 + row_bytes + i]), 0xFF) << "row 1 byte " << i;
    // Row 2: "#." then the zero byte, the rest of byte 0 cleared, the other bytes from row 1.
    ASSERT_EQ(static_cast<unsigned char>(r.out[16 + 2 * row_bytes + i]), i == 0 ? 0x80 : 0xFF)
        << "row 2 byte " << i;
  }
}

// A header line can be long as well: its numbers may follow a long run of white space.
TEST(Encoder, LongHeaderLine) {
  const std::string input = std::string(700000, ' ') + "8 1 1" + std::string(300000, '\t') +
                            " 0 0 0 0 0 " + std::string(100000, 'x') + "\n#.#.#.#.\n";
  const run_result r = run(txt2bitmap(), input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(to_hex(r.out), "00 08 00 01 00 01 00 00 00 00 00 00 00 00 00 00 AA");
}

// A header line that has already failed is not read to its end, which may never come.
TEST(Encoder, EndlessLineThatCannotBeAHeader) {
  const run_result r = run(txt2bitmap(), "", {.input_path = "/dev/zero"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "txt2bitmap: header line holds 0 of 8 numbers\n");
}

}  // namespace
}  // namespace e2e
