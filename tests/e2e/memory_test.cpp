// SPDX-License-Identifier: MIT
// Memory that runs out: at every address-space limit under which a program starts at all,
// it either converts or says "memory exhausted" in one line, and never aborts.
#include <gtest/gtest.h>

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
