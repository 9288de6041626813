// SPDX-License-Identifier: MIT
// Skipping lines, from a file in reads of every small size and from text in memory alike: a
// line that straddles reads is one line, and the last line counts without its newline.
#include "io/line_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "memory_file.hpp"

namespace bitmaptext {
namespace {

// What follows the skipped lines, as the next line the reader gives.
std::string next_line(line_reader& in) {
  line_view line;
  return in.next(64, line) ? std::string(line.chars, line.length) : "(end)";
}

TEST(LineReader, SkipsLinesWhereverReadsEnd) {
  const std::string text = "first\n\nthird, a longer line\nfourth\nlast";
  struct skip {
    std::uint64_t count;
    std::uint64_t skipped;
    const char* then;
  };
  const skip cases[] = {
      {0, 0, "first"}, {1, 1, ""},      {2, 2, "third, a longer line"},
      {4, 4, "last"},  {5, 5, "(end)"}, {9, 5, "(end)"},
  };
  for (const skip& c : cases) {
    for (std::size_t read_size = 1; read_size <= 8; ++read_size) {
      SCOPED_TRACE(std::to_string(c.count) + " lines, reads of " + std::to_string(read_size));
      reference::memory_file file(text);
      line_reader from_file(file.fd(), 64, read_size);
      EXPECT_EQ(from_file.skip_lines(c.count), c.skipped);
      EXPECT_EQ(next_line(from_file), c.then);
    }
    line_reader in_memory(text.data(), text.size());
    EXPECT_EQ(in_memory.skip_lines(c.count), c.skipped);
    EXPECT_EQ(in_memory.exhausted(), c.skipped == 5);
    EXPECT_EQ(next_line(in_memory), c.then);
  }
}

}  // namespace
}  // namespace bitmaptext
