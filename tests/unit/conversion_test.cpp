// SPDX-License-Identifier: MIT
// The conversions against their plain forms on random inputs, with buffers small enough that
// rows, lines and header lines break across reads and writes in every way.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "in_process.hpp"
#include "kernel_names.hpp"
#include "pixels/pixels.hpp"

namespace {

std::string word(unsigned value) {
  return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// Each of the two small, or left at the conversion's own size (zero).
bitmaptext::io_options small_sizes(std::mt19937& random) {
  return {random() % 3 ? 1 + random() % 40 : 0, random() % 3 ? 1 + random() % 100 : 0};
}

// Whole conversions on each implementation of the pixel kernels this processor runs.
class Conversion : public ::testing::TestWithParam<const bitmaptext::pixel_kernels*> {
 protected:
  void SetUp() override {
    if (!GetParam()->supported()) GTEST_SKIP() << GetParam()->name << " does not run here";
    bitmaptext::use_kernels(GetParam());
  }
  void TearDown() override { bitmaptext::use_kernels(nullptr); }
};

TEST_P(Conversion, DecodeMatchesPlainForm) {
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    const unsigned row_count = random() % 6, row_bytes = random() % 9;
    std::string stream = word(random() & 0xFFFF) + word(row_count) + word(row_bytes);
    for (int i = 0; i < 5; ++i) stream += word(random() & 0xFFFF);
    const std::size_t body = row_count * row_bytes + random() % 4;
    for (std::size_t i = 0; i < body; ++i) stream += static_cast<char>(random());
    // Cut anywhere, the header included.
    if (random() % 3 == 0) stream.resize(random() % (stream.size() + 1));
    const auto expected = reference::decode(stream);
    for (const auto& sizes : {bitmaptext::io_options{}, small_sizes(random)}) {
      const auto actual = reference::decode_in_process(stream, sizes);
      ASSERT_EQ(actual.output, expected.output) << "round " << round;
      ASSERT_EQ(actual.ok, expected.ok) << "round " << round;
    }
  }
}

std::string random_line(std::mt19937& random, std::size_t most) {
  std::string line(random() % (most + 1), '\0');
  for (auto& c : line) c = "#.#.10 *\r\t"[random() % 10];
  return line;
}

std::string full_line(std::mt19937& random, std::size_t width) {
  std::string line(width, '\0');
  for (auto& c : line) c = "#.10*\r"[random() % 6];
  return line;
}

TEST_P(Conversion, EncodeMatchesPlainForm) {
  std::mt19937 random(9);
  for (int round = 0; round < 3000; ++round) {
    // Mostly narrow rows, so that short lines and the line buffer matter; sometimes rows
    // wider than the smallest output buffers.
    const long row_bytes = round % 4 == 0 ? static_cast<long>(random() % 60) : random() % 6;
    const long width = 8 * row_bytes;
    // Some pictures with many rows, mostly full-width lines, so that runs of them are packed
    // in bulk and broken off by a line of another shape anywhere.
    const bool many = round % 10 == 0;
    const long row_count = many ? random() % 300 : random() % 6;
    std::string text = std::string(random() % 3, ' ') + std::to_string(random() % 60 - 10) + " " +
                       std::to_string(row_count) + " " + std::to_string(row_bytes);
    for (int i = 0; i < 5; ++i)
      text += " " + std::to_string(static_cast<int>(random() % 200) - 100);
    text += random_line(random, 20);
    const long lines =
        many ? row_count + static_cast<long>(random() % 3) - 1 : static_cast<long>(random() % 8);
    for (long i = 0; i < lines; ++i) {
      text += '\n';
      const bool full = many ? random() % 20 != 0 : random() % 2 != 0;
      text += full ? full_line(random, static_cast<std::size_t>(width))
                   : random_line(random, static_cast<std::size_t>(width + 10));
    }
    if (random() % 2) text += '\n';
    const auto expected = reference::encode(text);
    for (const auto& sizes : {bitmaptext::io_options{}, small_sizes(random)}) {
      const auto actual = reference::encode_in_process(text, sizes);
      ASSERT_EQ(actual.output, expected.output) << "round " << round << ": " << text;
      ASSERT_EQ(actual.ok, expected.ok) << "round " << round << ": " << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryImplementation, Conversion,
                         ::testing::ValuesIn(bitmaptext::all_kernels()),
                         [](const auto& param) { return std::string(param.param->name); });

}  // namespace
