// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run_program.hpp"

namespace e2e {
namespace {

// Eight big-endian words, printed as 16 2 2 1 2 3 4 5: the second is the number of rows, the third
// the bytes in each, so a full body is 4 bytes. It has to stay above the cases, whose initializers
// read it.
const std::string example_header = "00 10 00 02 00 02 00 01 00 02 00 03 00 04 00 05";

struct decoder_case {
  const char* name;
  std::string input_hex;
  std::string output;
  int status;
  std::string diagnostic;  // all of standard error
};

// A5 is 10100101 and gives "#.#..#.#". Where input ends early, the line that was due is still
// ended, empty if none of its bytes came, and the diagnostic counts whole rows only: 3 of 4 bytes
// make 1 of 2 rows.
const decoder_case cases[] = {
    {"two rows", example_header + " A5 0F FF 00",
     "16 2 2 1 2 3 4 5\n#.#..#.#....####\n########........\n", 0, ""},
    {"ends at a row boundary: one empty line", example_header + " A5 0F",
     "16 2 2 1 2 3 4 5\n#.#..#.#....####\n\n", 1,
     "bitmap2txt: input ends inside the body (1 of 2 rows)\n"},
    {"ends inside a row", example_header + " A5 0F FF",
     "16 2 2 1 2 3 4 5\n#.#..#.#....####\n########\n", 1,
     "bitmap2txt: input ends inside the body (1 of 2 rows)\n"},
    {"header only, rows announced", example_header, "16 2 2 1 2 3 4 5\n\n", 1,
     "bitmap2txt: input ends inside the body (0 of 2 rows)\n"},
    {"rows without bytes read nothing", "00 08 00 03 00 00 00 00 00 00 00 00 00 00 00 00",
     "8 3 0 0 0 0 0 0\n\n\n\n", 0, ""},
    {"no rows: the byte after is not read", "00 08 00 00 00 01 00 00 00 00 00 00 00 00 00 00 55",
     "8 0 1 0 0 0 0 0\n", 0, ""},
    {"unsigned words", "80 00 00 00 FF FF 00 FF 01 00 00 01 00 00 FF FF",
     "32768 0 65535 255 256 1 0 65535\n", 0, ""},
    {"trailing bytes are not read", "00 08 00 02 00 01 00 00 00 00 00 00 00 00 00 00 01 80 55 55",
     "8 2 1 0 0 0 0 0\n.......#\n#.......\n", 0, ""},
    {"a row cut short still ends its line", "00 10 00 01 00 02 00 00 00 00 00 00 00 00 00 00 81",
     "16 1 2 0 0 0 0 0\n#......#\n", 1, "bitmap2txt: input ends inside the body (0 of 1 rows)\n"},
    {"longest header line", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
     "65535 65535 65535 65535 65535 65535 65535 65535\n\n", 1,
     "bitmap2txt: input ends inside the body (0 of 65535 rows)\n"},
    {"empty input", "", "", 1, "bitmap2txt: input ends inside the header (0 of 16 bytes)\n"},
    {"short header", "00 10 00 02 00", "", 1,
     "bitmap2txt: input ends inside the header (5 of 16 bytes)\n"},
    {"one byte short of a header", "00 10 00 02 00 02 00 01 00 02 00 03 00 04 00", "", 1,
     "bitmap2txt: input ends inside the header (15 of 16 bytes)\n"},
};

// Standard error is compared in full, so the cases of status 0 also require that nothing is
// written there.
TEST(Decoder, Cases) {
  for (const decoder_case& c : cases) {
    for (input_kind kind : {input_kind::file, input_kind::pipe}) {
      const run_result r = run(bitmap2txt(), from_hex(c.input_hex), {.input = kind});
      EXPECT_EQ(r.out, c.output) << c.name;
      EXPECT_EQ(r.status, c.status) << c.name;
      EXPECT_EQ(r.err, c.diagnostic) << c.name;
    }
  }
}

// The third word, 80 00, is 32768 and must not be taken as negative. The first word is 0 here, so
// the length of the line can come only from the bytes in a row.
TEST(Decoder, RowOf32768BytesIsOneLine) {
  std::string input = from_hex("00 00 00 01 80 00 00 00 00 00 00 00 00 00 00 00");
  std::string expected = "0 1 32768 0 0 0 0 0\n";
  // The pattern repeats every three bytes, and 3 divides no power of two, so a block of such a
  // size written in its neighbour's place would not match.
  for (int i = 0; i < 32768; ++i) {
    input += static_cast<char>(i % 3 == 0 ? 0x0F : 0xA5);
    expected += i % 3 == 0 ? "....####" : "#.#..#.#";
  }
  expected += '\n';
  const run_result r = run(bitmap2txt(), input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // 20 characters of header line with its newline, 8 x 32768 pixels and the last newline. A wrong
  // size stops the test before the long texts are compared.
  ASSERT_EQ(r.out.size(), 20 + 262144 + 1);
  EXPECT_EQ(r.out, expected);
}

TEST(Decoder, ArgumentsAreIgnored) {
  const std::string input = from_hex(example_header + " A5 0F FF 00");
  temp_file in(input), out;
  // Standard error goes to the same file as the picture, so a complaint about the arguments would
  // spoil the comparison below even with status 0.
  const std::string command =
      bitmap2txt() + " --help -x extra < " + in.path() + " > " + out.path() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(out.contents(), "16 2 2 1 2 3 4 5\n#.#..#.#....####\n########........\n");
}

}  // namespace
}  // namespace e2e
