// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "run_program.hpp"

namespace e2e {
namespace {

struct shape {
  unsigned row_count;
  unsigned row_bytes;
};

// Every complete stream comes back byte for byte, whatever its other words hold.
TEST(RoundTrip, RandomCompleteStreams) {
  const shape shapes[] = {{0, 0},    {0, 7},     {5, 0},     {65535, 0}, {1, 1},
                          {3, 31},   {3, 32},    {3, 33},    {40, 100},  {4, 3000},
                          {2, 8191}, {1, 32768}, {2, 65535}, {300, 1}};
  std::mt19937 random(2024);
  for (const shape& s : shapes) {
    std::string stream;
    auto word = [&](unsigned value) {
      stream += static_cast<char>(value >> 8);
      stream += static_cast<char>(value & 0xFF);
    };
    word(random() & 0xFFFF);  // the clear width can be anything, even smaller than a row
    word(s.row_count);
    word(s.row_bytes);
    for (int i = 0; i < 5; ++i) word(random() & 0xFFFF);
    for (std::size_t i = 0; i < std::size_t{s.row_count} * s.row_bytes; ++i) {
      stream += static_cast<char>(random());
    }
    const run_result text = run(bitmap2txt(), stream);
    ASSERT_EQ(text.status, 0) << s.row_count << " x " << s.row_bytes << ": " << text.err;
    const run_result back = run(txt2bitmap(), text.out, {.input = input_kind::pipe});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.err, "");
    EXPECT_TRUE(back.out == stream) << s.row_count << " x " << s.row_bytes << " differs";
  }
}

}  // namespace
}  // namespace e2e
