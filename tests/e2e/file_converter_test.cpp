// SPDX-License-Identifier: MIT
// The built bitmaptext program as a user runs it: a font from a file and from a pipe, both
// ways, and its exit status for each kind of trouble.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "run_program.hpp"

namespace {

using e2e::bitmaptext;

std::string font(unsigned count) {
  return e2e::random_font(count, 16);
}

TEST(FileConverter, ShowsAndPacksAWholeFontFromAFileOrAPipe) {
  const std::string file = font(300);
  std::string text;
  for (std::size_t at = 0; at < file.size(); at += 32) {
    text += e2e::run(e2e::bitmap2txt(), file.substr(at, 32)).out;
  }
  const e2e::temp_file stored(file);
  for (const e2e::input_kind kind : {e2e::input_kind::file, e2e::input_kind::pipe}) {
    const e2e::run_result shown = e2e::run(bitmaptext() + " show", file, {kind});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_TRUE(shown.out == text);
    const e2e::run_result packed = e2e::run(bitmaptext() + " pack -", text, {kind});
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(packed.err, "");
    EXPECT_TRUE(packed.out == file);
  }
  const e2e::run_result named = e2e::run(bitmaptext() + " show " + stored.path(), "");
  EXPECT_EQ(named.status, 0);
  EXPECT_TRUE(named.out == text);
}

TEST(FileConverter, ExitStatusTellsTheKindOfTrouble) {
  const std::string file = font(3);
  struct trouble {
    std::string arguments;
    std::string input;
    const char* output_path;
    int status;
    const char* says;
  };
  const trouble cases[] = {
      {"show", file.substr(0, 70), nullptr, 1, "not a picture from byte 64"},
      {"pack", "8 1 1 0 0 0 0 0\n", nullptr, 1, "<stdin>:2: text ends after 0 of 1 row lines"},
      {"show", file, "/dev/full", 2, "cannot write standard output: No space left on device"},
      {"pack", "", nullptr, 0, ""},
      {"show --rest=hex", file.substr(0, 70), nullptr, 0, ""},
      {"show /nonexistent", "", nullptr, 2, "/nonexistent: No such file or directory"},
      {"", "", nullptr, 2, "usage: bitmaptext show"},
  };
  for (const trouble& c : cases) {
    SCOPED_TRACE(c.arguments);
    e2e::run_options options;
    options.output_path = c.output_path;
    const e2e::run_result run = e2e::run(bitmaptext() + " " + c.arguments, c.input, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // One line, or none for success.
    EXPECT_EQ(run.err.empty(), c.status == 0);
    if (!run.err.empty()) {
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
  }
}

// With standard output closed, a named file takes descriptor 1 when it is opened; that is
// no output of its own, and the verb says it cannot write, as it does with the input on
// standard input.
TEST(FileConverter, ClosedOutputIsNotTakenForTheNamedInput) {
  const std::string file = font(3);
  const std::string text = e2e::run(bitmaptext() + " show", file).out;
  const std::string source = e2e::run(bitmaptext() + " carray", file).out;
  const e2e::temp_file font_file(file), text_file(text), source_file(source);
  const std::pair<const char*, const e2e::temp_file*> cases[] = {{"show", &font_file},
                                                                 {"pack", &text_file},
                                                                 {"pack --strict", &text_file},
                                                                 {"carray", &font_file},
                                                                 {"uncarray", &source_file}};
  for (const auto& [verb, input] : cases) {
    SCOPED_TRACE(verb);
    for (const bool named : {true, false}) {
      e2e::run_options options;
      options.close_output = true;
      const std::string command = bitmaptext() + " " + verb + (named ? " " + input->path() : "");
      const e2e::run_result run = e2e::run(command, input->contents(), options);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "bitmaptext: cannot write standard output: Bad file descriptor\n");
    }
  }
}

// A text from a pipe is kept in memory while it is checked: an endless one that keeps
// packing runs memory out, which is trouble (status 2) like any other, said in one line. One
// without newlines is refused at once, since its first line can never be a header.
TEST(FileConverter, EndlessTextRunsOutOfMemoryInOneLine) {
#ifdef BITMAPTEXT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve far more address space than the limit here";
#endif
#ifdef BITMAPTEXT_EMULATOR
  GTEST_SKIP() << "the emulator's own needs would set the limit";
#endif
  e2e::run_options options;
  options.address_space = 64UL << 20;
  // Header lines that are row lines of one another's pictures, for ever.
  const e2e::temp_file endless("yes '8 1 1 0 0 0 0 0' | " + bitmaptext() + " pack\n");
  const e2e::run_result run = e2e::run("sh " + endless.path(), "", options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "bitmaptext: standard input: Cannot allocate memory\n");
  EXPECT_EQ(run.out, "");

  options.input_path = "/dev/zero";
  const e2e::run_result zeros = e2e::run(bitmaptext() + " pack", "", options);
  EXPECT_EQ(zeros.status, 1);
  EXPECT_EQ(zeros.err, "<stdin>:1: header line holds 0 of 8 numbers\n");
  EXPECT_EQ(zeros.out, "");
}

// A short text that announces a large picture takes memory for the text that is there, not
// for the rows announced: refused with its line under a limit far below those rows' 256 MiB.
TEST(FileConverter, TypoIsRefusedWithinTheMemoryOfItsText) {
#ifdef BITMAPTEXT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve far more address space than the limit here";
#endif
#ifdef BITMAPTEXT_EMULATOR
  GTEST_SKIP() << "the emulator's own needs would set the limit";
#endif
  for (const e2e::input_kind kind : {e2e::input_kind::file, e2e::input_kind::pipe}) {
    e2e::run_options options;
    options.input = kind;
    options.address_space = 40UL << 20;
    const e2e::run_result run =
        e2e::run(bitmaptext() + " pack", "0 4096 65535 0 0 0 0 0\n#", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "<stdin>:3: text ends after 1 of 4096 row lines of the "
              "picture on line 1\n");
    EXPECT_EQ(run.out, "");
  }
}

// Many reads' worth through a pipe, and the same from the file: both ways the same bytes.
TEST(FileConverter, LargeFontFromAPipeIsTheSameAsFromItsFile) {
  const std::string file = font(20000);
  const e2e::run_result shown = e2e::run(bitmaptext() + " show", file);
  ASSERT_EQ(shown.status, 0);
  const e2e::run_result piped = e2e::run(bitmaptext() + " show", file, {e2e::input_kind::pipe});
  EXPECT_EQ(piped.status, 0);
  EXPECT_TRUE(piped.out == shown.out);
  for (const e2e::input_kind kind : {e2e::input_kind::file, e2e::input_kind::pipe}) {
    for (const char* pack : {" pack", " pack --strict"}) {
      const e2e::run_result packed = e2e::run(bitmaptext() + pack, shown.out, {kind});
      EXPECT_EQ(packed.status, 0) << pack;
      EXPECT_EQ(packed.err, "") << pack;
      EXPECT_TRUE(packed.out == file) << pack;
    }
  }
}

}  // namespace
