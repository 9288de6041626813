// SPDX-License-Identifier: MIT
// Memory that runs out: at every address-space limit under which a program starts at all,
// it either converts or says "memory exhausted" in one line, and never aborts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "run_program.hpp"

namespace e2e {
namespace {

// Below the smallest limits the loader, not the program, fails; it exits with 127, which
// neither program uses.
bool did_not_start(const run_result& r) {
  return r.status == 127 && r.out.empty();
}

TEST(Memory, ExhaustedIsReportedInOneLine) {
#ifdef BITMAPTEXT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here";
#endif
#ifdef BITMAPTEXT_EMULATOR
  GTEST_SKIP() << "the emulator's own needs would set the limits";
#endif
  // Wide rows, so that the buffers are large.
  const std::string stream =
      from_hex("FF FF 00 02 FF FF 00 00 00 00 00 00 00 00 00 00") + std::string(2 * 65535, 'U');
  const std::string text = run(bitmap2txt(), stream).out;
  struct program_case {
    const std::string& (*program)();
    const char* name;
    const std::string& input;
    const std::string& output;
  };
  for (const program_case& c : {program_case{bitmap2txt, "bitmap2txt", stream, text},
                                program_case{txt2bitmap, "txt2bitmap", text, stream}}) {
    int converted = 0, exhausted = 0;
    for (unsigned long limit = 1 << 20; limit <= 24 << 20; limit += 128 << 10) {
      const run_result r = run(c.program(), c.input, {.address_space = limit});
      if (did_not_start(r)) continue;
      if (r.status == 0) {
        ++converted;
        EXPECT_EQ(r.err, "") << c.name << " at " << limit;
        EXPECT_TRUE(r.out == c.output) << c.name << " at " << limit;
      } else {
        ++exhausted;
        EXPECT_EQ(r.status, 1) << c.name << " at " << limit << ": " << r.err;
        EXPECT_EQ(r.err, std::string(c.name) + ": memory exhausted\n") << c.name << " at " << limit;
      }
    }
    // Both ends of the range were reached, or the sweep showed nothing.
    EXPECT_GT(exhausted, 0) << c.name;
    EXPECT_GT(converted, 0) << c.name;
  }
}

// A console font is shown in the memory of a file of pictures, whatever its size: its glyphs
// through the read window and its Unicode table, which follows them, through a reader of its
// own. A font larger than the limit, held whole, would exhaust it.
TEST(Memory, ConsoleFontIsShownInBoundedMemory) {
#ifdef BITMAPTEXT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here";
#endif
#ifdef BITMAPTEXT_EMULATOR
  GTEST_SKIP() << "the emulator's own needs would set the limits";
#endif
  constexpr unsigned long limit = 8ul << 20;
  constexpr unsigned glyphs = 640 * 1024, height = 16;
  std::string font = from_hex("72 B5 4A 86  00 00 00 00  20 00 00 00  01 00 00 00");
  for (const unsigned field : {glyphs, height, height, 8u}) {
    for (int shift = 0; shift < 32; shift += 8) font += static_cast<char>(field >> shift);
  }
  std::uint32_t random = 1;
  for (std::size_t i = 0; i < std::size_t{glyphs} * height; ++i) {
    random = random * 1103515245u + 12345u;
    font += static_cast<char>(random >> 24);
  }
  // Each glyph's code point, some of them of two code points or a sequence.
  for (unsigned g = 0; g < glyphs; ++g) {
    font += static_cast<char>(0x20 + g % 0x5F);
    if (g % 7 == 0) font += "\xC3\x84";
    if (g % 11 == 0) font += "\xFE\x41\xCC\x8A";
    font += '\xFF';
  }
  ASSERT_GT(font.size(), limit);
  const temp_file file(font), text;
  const run_result shown = run(bitmaptext() + " show " + file.path(), "",
                               {.output_path = text.path().c_str(), .address_space = limit});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  const run_result packed = run(bitmaptext() + " pack", "", {.input_path = text.path().c_str()});
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_TRUE(packed.out == font) << "the font's text does not pack back to it";
}

// Every form of operator new the programs use ends the same way, over-aligned ones included.
TEST(Memory, EveryFormOfNewReportsInOneLine) {
#ifdef BITMAPTEXT_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator reports such a request itself";
#endif
  for (const char* form : {"plain", "aligned"}) {
    const run_result r = run(program_command(MEMORY_PROBE_PATH) + " " + form, "");
    EXPECT_EQ(r.status, 1) << form;
    EXPECT_EQ(r.err, "memory_probe: memory exhausted\n") << form;
  }
}

}  // namespace
}  // namespace e2e
