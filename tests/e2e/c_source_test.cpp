// SPDX-License-Identifier: MIT
// bitmaptext carray and uncarray as a user runs them: a font from a file and from a pipe,
// both ways, and the exit status and one-line diagnostic for each kind of trouble.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "run_program.hpp"

namespace {

using e2e::bitmaptext;

// With 10 as the second argument each picture takes 26 bytes, as the cut-short case below shows:
// its third picture starts at byte 52.
std::string font(unsigned count) {
  return e2e::random_font(count, 10);
}

TEST(CSourceProgram, AFontGoesToCAndBackFromAFileOrAPipe) {
  const std::string file = font(300);
  for (const char* layout : {"rows", "rows-lsb", "pages", "columns", "columns-lsb"}) {
    for (const e2e::input_kind kind : {e2e::input_kind::file, e2e::input_kind::pipe}) {
      SCOPED_TRACE(std::string(layout) + (kind == e2e::input_kind::pipe ? " pipe" : " file"));
      const e2e::run_result source =
          e2e::run(bitmaptext() + " carray --layout=" + layout, file, {kind});
      EXPECT_EQ(source.status, 0);
      EXPECT_EQ(source.err, "");
      // The generated source goes back in through the same kind of input, so each layout is read
      // from a file and from a pipe in both directions.
      const e2e::run_result back = e2e::run(bitmaptext() + " uncarray -", source.out, {kind});
      EXPECT_EQ(back.status, 0);
      EXPECT_EQ(back.err, "");
      // Equality is tested inside EXPECT_TRUE so that a mismatch does not print two binary fonts.
      EXPECT_TRUE(back.out == file);
    }
  }
}

// Status 1 stands for input whose contents are refused, status 2 for a failed open, read or write
// and for bad arguments.
TEST(CSourceProgram, ExitStatusTellsTheKindOfTrouble) {
  const std::string file = font(3);
  const std::string source = e2e::run(bitmaptext() + " carray", file).out;
  const e2e::temp_file stored(file);
  struct trouble {
    std::string arguments;
    std::string input;
    // Null except where a case sends the output to /dev/full, on which every write fails for lack
    // of space.
    const char* output_path;
    int status;
    std::string says;
  };
  // Three pictures of 26 bytes make 78; cut to 70, the third keeps 70 - 52 = 18. The stray brace
  // follows the source's last newline, so it is reported one line past the count of newlines.
  const trouble cases[] = {
      {"carray", file.substr(0, 70), nullptr, 1,
       "bitmaptext: standard input: not a picture from byte 52: picture 3 announces 26 bytes, 18 "
       "remain\n"},
      {"uncarray", source + "}", nullptr, 1,
       "<stdin>:" + std::to_string(std::count(source.begin(), source.end(), '\n') + 1) +
           ": expected the end of the source, found \"}\"\n"},
      {"carray", file, "/dev/full", 2,
       "bitmaptext: cannot write standard output: No space left on device\n"},
      {"uncarray", source, "/dev/full", 2,
       "bitmaptext: cannot write standard output: No space left on device\n"},
      {"carray /nonexistent", "", nullptr, 2,
       "bitmaptext: /nonexistent: No such file or directory\n"},
      {"uncarray /", "", nullptr, 2, "bitmaptext: /: Is a directory\n"},
      {"carray --name=-x", file, nullptr, 2, "bitmaptext: --name=-x is not a C identifier\n"},
      {"carray " + stored.path() + " --name=a two", "", nullptr, 2, "bitmaptext: usage: "},
  };
  for (const trouble& c : cases) {
    SCOPED_TRACE(c.arguments);
    e2e::run_options options;
    options.output_path = c.output_path;
    const e2e::run_result run = e2e::run(bitmaptext() + " " + c.arguments, c.input, options);
    EXPECT_EQ(run.status, c.status);
    // Only the start is compared, which lets the usage case leave out the rest of its line.
    EXPECT_EQ(run.err.substr(0, c.says.size()), c.says);
    // The first newline must be the last character, so the diagnostic is exactly one line. Empty
    // output would pass here, as npos equals 0 - 1, but the prefix check above fails on it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // A refused source, and a file cut short, write nothing.
    if (c.status == 1) {
      EXPECT_EQ(run.out, "");
    }
  }
}

}  // namespace
