// SPDX-License-Identifier: MIT
// The whole-file converter, run in this process: every picture of a file shown and packed as
// the two programs convert each alone, where a file stops being pictures, the text it
// refuses, and output that fails part-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "frame/file_converter.hpp"
#include "in_process.hpp"
#include "memory_file.hpp"

namespace {

struct converted {
  std::string out;
  std::string err;
  int status;
};

// Runs "bitmaptext ARGS..." on `input` as its standard input, with standard error caught.
converted run_converter(std::vector<const char*> args, std::string_view input,
                        bitmaptext::frame_options options = {}) {
  reference::memory_file in(input), out, err;
  options.close_call = [](int) { return 0; };  // the memory file is read back afterwards
  args.insert(args.begin(), "bitmaptext");
  const int saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(err.fd(), STDERR_FILENO);
  const int status = bitmaptext::run_file_converter(static_cast<int>(args.size()), args.data(),
                                                    in.fd(), out.fd(), options);
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  return {out.contents(), err.contents(), status};
}

std::string stream_of(unsigned clear, unsigned rows, unsigned row_bytes, unsigned seed) {
  const unsigned words[8] = {clear, rows, row_bytes, seed & 0xFFFF, 0, 7, 65535, 32768};
  std::string stream;
  for (unsigned w : words) stream += {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < std::size_t{rows} * row_bytes; ++i) {
    stream += static_cast<char>(random());
  }
  return stream;
}

// Pictures of every shape that takes its own path: none and empty rows, glyphs, rows wider
// than a small output buffer.
std::vector<std::string> assorted_pictures() {
  std::vector<std::string> pictures;
  unsigned seed = 1;
  for (const auto& [rows, row_bytes] : std::vector<std::pair<unsigned, unsigned>>{
           {16, 1}, {0, 5}, {3, 0}, {1, 1}, {16, 1}, {5, 70}, {2, 9000}, {300, 2}, {16, 1}}) {
    pictures.push_back(stream_of(8 * row_bytes, rows, row_bytes, seed++));
  }
  return pictures;
}

std::string text_of(const std::vector<std::string>& pictures) {
  std::string text;
  for (const std::string& picture : pictures) text += reference::decode(picture).output;
  return text;
}

// A font of `count` glyphs of 8 x 16 pixels, as text.
std::string font_text(unsigned count) {
  std::vector<std::string> glyphs;
  for (unsigned n = 0; n < count; ++n) glyphs.push_back(stream_of(8, 16, 1, n + 100));
  return text_of(glyphs);
}

// The text with its line `number` (from 1) replaced by `lines` (no line for "").
std::string with_line(const std::string& text, std::size_t number, const std::string& lines) {
  std::size_t start = 0;
  for (std::size_t n = 1; n < number; ++n) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start) + 1;
  return text.substr(0, start) + lines + text.substr(end);
}

TEST(PictureFiles, ShowAndPackEveryPictureAsTheProgramsDoEach) {
  const std::vector<std::string> pictures = assorted_pictures();
  std::string file;
  for (const std::string& picture : pictures) file += picture;
  const std::string text = text_of(pictures);
  // The programs' own buffers, and small ones that cut rows and headers everywhere.
  for (const std::size_t write : {std::size_t{0}, std::size_t{100}}) {
    SCOPED_TRACE(write);
    bitmaptext::frame_options options;
    options.conversion.write = write;
    const converted shown = run_converter({"show"}, file, options);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_TRUE(shown.out == text);
    const converted packed = run_converter({"pack"}, text, options);
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(packed.err, "");
    EXPECT_TRUE(packed.out == file);
  }
}

TEST(PictureFiles, PacksEachPictureAsLenientlyAsTheEncoder) {
  // Short, long and odd lines; a clear width that keeps what the line before left; a header
  // with more after its numbers; the last line without its newline.
  std::vector<std::string> texts = {
      "16 2 2 1 2 3 4 5\n#.#..#.#....####\n########........\n",
      "4 2 1 0 0 0 0 0\n########\n#\n",
      "0 1 1 0 0 0 0 0\n#\n",
      "  7   1 1 0 0 0 0 0 trailing\n.#######\n",
      "16 1 2 0 0 0 0 0\n10*X #.1\r0101....and more\n",
      "-1 0 0 65535 65536 1 -2 256\n",
      "8 3 1 0 0 0 0 0\n##\n\n#",
  };
  // Runs of full-width lines longer than one check takes, broken by lines of other widths.
  std::string many = "8 5000 1 0 0 0 0 0\n";
  for (int row = 0; row < 5000; ++row) {
    many += row == 99     ? "#\n"
            : row == 4500 ? "##..##..####\n"
            : row % 7     ? "#.#.#.#.\n"
                          : "........\n";
  }
  texts.insert(texts.begin() + 1, many);
  std::string text, expected;
  for (const std::string& picture : texts) {
    text += picture;
    expected += reference::encode(picture).output;
    if (text.back() != '\n') text += '\n';
  }
  text.pop_back();
  const converted packed = run_converter({"pack"}, text);
  EXPECT_EQ(packed.status, 0);
  EXPECT_EQ(packed.err, "");
  EXPECT_TRUE(packed.out == expected);
  EXPECT_EQ(run_converter({"pack"}, "").status, 0);
}

TEST(PictureFiles, ShowSaysWhereAFileStopsBeingPictures) {
  const std::vector<std::string> pictures = assorted_pictures();
  const std::string two = pictures[0] + pictures[1];  // 32 + 16 bytes
  const std::string two_text = text_of({pictures[0], pictures[1]});
  struct not_pictures {
    const char* name;
    std::string file;
    std::string shown;
    const char* where;
  };
  const not_pictures cases[] = {
      {"cut inside a header", two + std::string("\x00\x08\x00", 3), two_text,
       "not a picture from byte 48: picture 3 is cut short inside its header (3 of 16 bytes)"},
      {"cut inside a body", two + pictures[0].substr(0, 31), two_text,
       "not a picture from byte 48: picture 3 announces 32 bytes, 31 remain"},
      {"no picture at all", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00", 17),
       "", "not a picture from byte 0: picture 1 announces 264049480 bytes, 17 remain"},
  };
  for (const not_pictures& c : cases) {
    SCOPED_TRACE(c.name);
    const converted shown = run_converter({"show", "-"}, c.file);
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.err, std::string("bitmaptext: standard input: ") + c.where + "\n");
    EXPECT_EQ(shown.out, c.shown);
    // With the rest in hex, the whole file is shown, and that is success.
    const converted whole = run_converter({"show", "--rest=hex"}, c.file);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(whole.out.substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(
        whole.out.substr(c.shown.size(), whole.out.find('\n', c.shown.size()) + 1 - c.shown.size()),
        std::string(c.where) + "\n");
  }
  const converted hex = run_converter({"show", "--rest=hex"}, two + std::string(20, '\x41'));
  EXPECT_EQ(hex.out.substr(hex.out.find("\n", two_text.size()) + 1),
            "00000030  41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41\n"
            "00000040  41 41 41 41\n");
  const converted empty = run_converter({"show"}, "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out + empty.err, "");
}

TEST(PictureFiles, PackRefusesALineTooManyOrTooFewAndWritesNothing) {
  // Eight glyphs: glyph n's header is line 17n + 1, its rows the 16 lines after.
  const std::string font = font_text(8);
  ASSERT_EQ(font.find("8 16 1 103 "), 3 * 171U);  // line 52, glyph 3's header
  struct refusal {
    const char* name;
    std::string text;
    const char* why;
  };
  const refusal cases[] = {
      {"a row line deleted in glyph 3", with_line(font, 60, ""),
       "line 69: header line holds 0 of 8 numbers (after the 16 row lines of the picture on "
       "line 52)"},
      {"a row line added in glyph 3", with_line(font, 60, "########\n#.......\n"),
       "line 69: header line holds 0 of 8 numbers (after the 16 row lines of the picture on "
       "line 52)"},
      {"a broken header in glyph 3", with_line(font, 52, "8 16 one 0 0 0 0 0\n"),
       "line 52: header line holds 2 of 8 numbers (after the 16 row lines of the picture on "
       "line 35)"},
      {"a negative row count in glyph 3", with_line(font, 52, "8 -16 1 0 0 0 0 0\n"),
       "line 52: row count -16 is negative (after the 16 row lines of the picture on line 35)"},
      {"the first header broken", with_line(font, 1, "\n"),
       "line 1: header line holds 0 of 8 numbers"},
      {"the text ends inside the last glyph", font.substr(0, font.size() - 18),
       "line 135: text ends after 14 of 16 row lines of the picture on line 120"},
      {"a blank line at the end", font + "\n",
       "line 137: header line holds 0 of 8 numbers (after the 16 row lines of the picture on "
       "line 120)"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const converted packed = run_converter({"pack"}, c.text);
    EXPECT_EQ(packed.status, 1);
    EXPECT_EQ(packed.err, std::string("bitmaptext: standard input: ") + c.why + "\n");
    EXPECT_EQ(packed.out, "");
  }
}

TEST(PictureFiles, OutputThatFailsPartWayKeepsTheBytesBeforeIt) {
  const std::string font = font_text(3);
  const std::string file = run_converter({"pack"}, font).out;
  ASSERT_EQ(file.size(), 3 * 32U);
  for (const bool pack : {false, true}) {
    const std::string& input = pack ? font : file;
    const std::string& expected = pack ? file : font;
    for (std::size_t after = 0; after < expected.size(); ++after) {
      bitmaptext::frame_options options;
      options.conversion = reference::failing_output({0, 100}, after, ENOSPC);
      const converted run = run_converter({pack ? "pack" : "show"}, input, options);
      ASSERT_EQ(run.status, 2) << after;
      ASSERT_EQ(run.out, expected.substr(0, after));
      ASSERT_EQ(run.err, "bitmaptext: cannot write standard output: No space left on device\n");
    }
  }
}

TEST(PictureFiles, ArgumentsAndFiles) {
  char path[] = "/tmp/bitmaptext-test-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string picture = assorted_pictures()[0];
  ASSERT_EQ(::write(fd, picture.data(), picture.size()), static_cast<ssize_t>(picture.size()));
  ::close(fd);
  const std::string text = reference::decode(picture).output;
  const std::string usage =
      "bitmaptext: usage: bitmaptext show [--rest=hex] [FILE], bitmaptext pack [FILE], or "
      "bitmaptext merge BASE OURS THEIRS [NAME]\n";
  struct arguments {
    std::vector<const char*> args;
    int status;
    std::string out;
    std::string err;
  };
  const arguments cases[] = {
      {{"show", path}, 0, text, ""},
      {{"show", "--", path}, 0, text, ""},
      {{"show", "--rest=hex", "--", path}, 0, text, ""},
      {{"show", "-"}, 0, text, ""},
      {{}, 2, "", usage},
      {{"unpack"}, 2, "", usage},
      {{"show", path, path}, 2, "", usage},
      {{"show", "-x", path}, 2, "", usage},
      {{"pack", "--rest=hex"}, 2, "", usage},
      {{"show", "/nonexistent/font.bin"},
       2,
       "",
       "bitmaptext: /nonexistent/font.bin: No such file or directory\n"},
      {{"show", "/"}, 2, "", "bitmaptext: /: Is a directory\n"},
  };
  for (const arguments& c : cases) {
    const converted run = run_converter(c.args, picture);
    EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  ::unlink(path);
}

}  // namespace
