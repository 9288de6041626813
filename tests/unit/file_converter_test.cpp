// SPDX-License-Identifier: MIT
// The whole-file converter's frame, run in this process: its arguments and options, the file
// it opens, and what it says when it cannot write what was asked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "in_process.hpp"
#include "pixels/layouts.hpp"

namespace {

using reference::converted;

// A glyph of 8 x 2 pixels and its text.
const std::string glyph("\x00\x08\x00\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x81\x18",
                        18);
// The rows are the glyph's last two bytes, most significant bit leftmost: 0x81 is #......# and
// 0x18 is ...##.... The eight numbers are the header's words, two bytes each with the high byte
// first, so 00 08 reads as 8.
const std::string glyph_text = "8 2 1 0 0 0 0 0\n#......#\n...##...\n";

// Compared whole with standard error, so a command or option added to the usage has to be added
// here too.
const std::string usage =
    "bitmaptext: usage: bitmaptext show [--rest=hex] [FILE], bitmaptext pack [--strict] [FILE], "
    "bitmaptext carray [--layout=NAME] [--name=IDENT] [--header] [--attribute=WORDS] "
    "[--include=HEADER] [--width=N] [FILE], "
    "bitmaptext uncarray [--layout=NAME] [FILE], bitmaptext clean [FILE], "
    "or bitmaptext merge [--conflict-style=STYLE] [--marker-size=N] BASE OURS THEIRS [NAME]\n";

TEST(FileConverterFrame, ArgumentsAndFiles) {
  // mkstemp writes the name it chose over the X's, so this has to be a writable array, not a
  // pointer to a literal.
  char path[] = "/tmp/bitmaptext-test-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, glyph.data(), glyph.size()), static_cast<ssize_t>(glyph.size()));
  ::close(fd);
  struct arguments {
    std::vector<const char*> args;
    int status;
    std::string out;
    std::string err;
  };
  // Status 2 covers both a command line that is refused, answered with the usage, and a file that
  // cannot be opened or read, answered with its name and the system's words for the error.
  const arguments cases[] = {
      {{"show", path}, 0, glyph_text, ""},
      {{"show", "--", path}, 0, glyph_text, ""},
      {{"show", "--rest=hex", "--", path}, 0, glyph_text, ""},
      {{"show", "-"}, 0, glyph_text, ""},
      {{}, 2, "", usage},
      {{"unpack"}, 2, "", usage},
      {{"show", path, path}, 2, "", usage},
      {{"show", "-x", path}, 2, "", usage},
      {{"pack", "--rest=hex"}, 2, "", usage},
      {{"show", "--strict"}, 2, "", usage},
      {{"show", "/nonexistent/font.bin"},
       2,
       "",
       "bitmaptext: /nonexistent/font.bin: No such file or directory\n"},
      {{"show", "/"}, 2, "", "bitmaptext: /: Is a directory\n"},
      {{"pack", "/"}, 2, "", "bitmaptext: /: Is a directory\n"},
  };
  for (const arguments& c : cases) {
    // The glyph is on standard input in every run; the "-" case is the one that asks for it by
    // name.
    const converted run = reference::run_file_converter(c.args, glyph);
    // The case without arguments has no args[0] to print.
    EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  ::unlink(path);
}

TEST(FileConverterFrame, HelpAnywhereAndTheVersion) {
  const converted alone = reference::run_file_converter({"--help"}, "");
  ASSERT_EQ(alone.status, 0);
  EXPECT_EQ(alone.err, "");
  // rfind from position 0 can match only at the very start, so this asks for a prefix.
  EXPECT_EQ(alone.out.rfind("usage: bitmaptext show [--rest=hex] [FILE]\n", 0), 0U) << alone.out;
  // The layouts it names are the records' own, every one.
  const std::size_t from = alone.out.find("\n  --layout=NAME") + 1;
  // Runs up to the line of --name, so names that wrap onto further lines are included.
  const std::string told = alone.out.substr(from, alone.out.find("\n  --name=", from) - from);
  std::vector<std::string> words(1);
  // The 15 characters skipped are "  --layout=NAME" itself. The rest is cut into runs of a to z
  // and "-"; a new word is opened only after a non-empty one, so a comma and a space together
  // separate two names once.
  for (const char c : told.substr(15)) {
    if ((c >= 'a' && c <= 'z') || c == '-') {
      words.back() += c;
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  for (const bitmaptext::layout_record& layout : bitmaptext::layouts()) {
    // Whole words are compared, so a name that is part of a longer hyphenated one is not counted
    // for it, and a name listed twice fails as well as one left out.
    EXPECT_EQ(std::count(words.begin(), words.end(), std::string(layout.name)), 1) << told;
  }
  // Whatever else the line holds, before "--"; after it, "--help" is a file's name.
  for (const std::vector<const char*>& args :
       std::vector<std::vector<const char*>>{{"show", "--help"},
                                             {"pack", "--strict", "--help", "font.txt"},
                                             {"frob", "--help"},
                                             {"show", "a", "b", "--help"}}) {
    const converted run = reference::run_file_converter(args, glyph);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, alone.out);
  }
  // Relies on the working directory holding no file of that name.
  const converted named = reference::run_file_converter({"show", "--", "--help"}, "");
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.err, "bitmaptext: --help: No such file or directory\n");

  // The glyph waiting on standard input must not be converted: the version line is the whole
  // output.
  const converted version = reference::run_file_converter({"show", "--version"}, glyph);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.out, std::string("bitmaptext ") + BITMAPTEXT_VERSION + "\n");
}

// The help and the version are output like any other: a write that fails says so.
TEST(FileConverterFrame, HelpOrVersionThatCannotBeWrittenFails) {
  for (const char* option : {"--help", "--version"}) {
    // With 0 nothing gets out; with 5 the first five bytes do, and the run must still end in
    // status 2.
    for (const std::size_t after : {std::size_t{0}, std::size_t{5}}) {
      bitmaptext::frame_options options;
      options.conversion = reference::failing_output({}, after, ENOSPC);
      const converted run = reference::run_file_converter({option}, "", options);
      EXPECT_EQ(run.status, 2) << option;
      EXPECT_EQ(run.out.size(), after) << option;
      EXPECT_EQ(run.err, "bitmaptext: cannot write standard output: No space left on device\n");
    }
  }
}

}  // namespace
