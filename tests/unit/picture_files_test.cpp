// SPDX-License-Identifier: MIT
// Files of pictures, shown and packed in this process: every picture of a file shown and
// packed as the two programs convert each alone, where a file stops being pictures, the text
// a pack refuses, leniently and strictly, and output that fails part-way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "in_process.hpp"

namespace {

using reference::converted;

converted run_converter(std::vector<const char*> args, std::string_view input,
                        const bitmaptext::frame_options& options = {}) {
  return reference::run_file_converter(std::move(args), input, options);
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
      "65535 0 0 65535 0 1 2 256\n",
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
       "69: header line holds 0 of 8 numbers (after the 16 row lines of the picture on "
       "line 52)"},
      {"a row line added in glyph 3", with_line(font, 60, "########\n#.......\n"),
       "69: header line holds 0 of 8 numbers (after the 16 row lines of the picture on "
       "line 52)"},
      {"a broken header in glyph 3", with_line(font, 52, "8 16 one 0 0 0 0 0\n"),
       "52: header line holds 2 of 8 numbers (after the 16 row lines of the picture on "
       "line 35)"},
      {"a negative row count in glyph 3", with_line(font, 52, "8 -16 1 0 0 0 0 0\n"),
       "52: row count -16 is negative (after the 16 row lines of the picture on line 35)"},
      {"the first header broken", with_line(font, 1, "\n"), "1: header line holds 0 of 8 numbers"},
      {"the text ends inside the last glyph", font.substr(0, font.size() - 18),
       "135: text ends after 14 of 16 row lines of the picture on line 120"},
      {"a blank line at the end", font + "\n",
       "137: header line holds 0 of 8 numbers (after the 16 row lines of the picture on "
       "line 120)"},
      // Numbers the encoder would store modulo 65536, which would show as other numbers.
      {"a clear width too wide for its word", with_line(font, 52, "70000 16 1 0 0 0 0 0\n"),
       "52: header number 1 is 70000, outside 0 to 65535 (after the 16 row lines of the "
       "picture on line 35)"},
      {"a row count too large for its word",
       "8 65536 1 0 0 0 0 0\n" + std::string(65536, '\n') + font,
       "1: header number 2 is 65536, outside 0 to 65535"},
      {"a negative word", "8 0 1 0 0 0 -1 0\n", "1: header number 7 is -1, outside 0 to 65535"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const converted packed = run_converter({"pack"}, c.text);
    EXPECT_EQ(packed.status, 1);
    EXPECT_EQ(packed.err, std::string("<stdin>:") + c.why + "\n");
    EXPECT_EQ(packed.out, "");
  }
}

TEST(PictureFiles, StrictPackRefusesWhatLeniencyWouldChangeNamingTheColumn) {
  const std::string glyph = "8 2 1 0 0 0 0 0\n#.......\n.#......\n";
  struct refusal {
    const char* name;
    std::string text;
    const char* why;  // empty: packed, strictly too
  };
  const refusal cases[] = {
      {"another character", glyph + "8 2 1 0 0 0 0 0\n#.X.....\n........\n",
       "5:3: \"X\" is neither \"#\" nor \".\""},
      {"a space", "8 2 1 0 0 0 0 0\n#. .....\n........\n",
       "2:3: a space is neither \"#\" nor \".\""},
      {"a character of three bytes", "8 2 1 0 0 0 0 0\n#.\u2588.....\n........\n",
       "2:3: \"\u2588\" is neither \"#\" nor \".\""},
      {"a byte that starts no character", "8 1 1 0 0 0 0 0\n#.\xE9\n",
       "2:3: byte 0xE9 is neither \"#\" nor \".\""},
      {"a line ended by a carriage return", "8 1 1 0 0 0 0 0\n#.......\r\n",
       "2:9: a carriage return is neither \"#\" nor \".\""},
      {"a ninth pixel", glyph + "8 2 1 0 0 0 0 0\n#.......\n#........\n",
       "6:9: the row is longer than its 8 pixels"},
      {"a ninth pixel in a wide row", "16 1 2 0 0 0 0 0\n" + std::string(17, '#') + "\n",
       "2:17: the row is longer than its 16 pixels"},
      {"a ninth header number", "8 2 1 0 0 0 0 0 0\n#.......\n.#......\n",
       "1:17: the header line goes on after its 8 numbers"},
      {"a word after the header", glyph + "8 2 1 0 0 0 0 0   x\n#.......\n.#......\n",
       "4:19: the header line goes on after its 8 numbers"},
      {"seven header numbers", "8 2 1 0 0 0 0\n#.......\n.#......\n",
       "1:14: header line holds 7 of 8 numbers"},
      {"a conflict marker among the rows",
       "8 2 1 0 0 0 0 0\n<<<<<<< ours\n#.......\n=======\n.#......\n>>>>>>> theirs\n",
       "2:1: a merge conflict marker is left in the text"},
      {"a conflict marker as wide as a row", "16 1 2 0 0 0 0 0\n<<<<<<< abcdefgh\n",
       "2:1: a merge conflict marker is left in the text"},
      {"a conflict marker for a header", glyph + "=======\n" + glyph,
       "4:1: a merge conflict marker is left in the text"},
      {"a short row, which the clear width pads", "8 2 1 0 0 0 0 0\n#\n\n", ""},
      {"blanks after the header", "8 1 1 0 0 0 0 0 \t\n#.......\n", ""},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const converted strict = run_converter({"pack", "--strict"}, c.text);
    const converted lenient = run_converter({"pack"}, c.text);
    if (*c.why == '\0') {
      EXPECT_EQ(strict.status, 0);
      EXPECT_EQ(strict.err, "");
      EXPECT_TRUE(strict.out == lenient.out);
      continue;
    }
    // A text that a merge left with its markers has a status of its own, which editors act on.
    const bool markers = std::string_view(c.name).find("conflict") != std::string_view::npos;
    EXPECT_EQ(strict.status, markers ? 3 : 1);
    EXPECT_EQ(strict.err, std::string("<stdin>:") + c.why + "\n");
    EXPECT_EQ(strict.out, "");
    // Alone, pack reads as the encoder does: only a line too many or too few refuses; where
    // a conflict marker stands before that line, the refusal is the marker's.
    if (!markers && std::string_view(c.name) != "seven header numbers") {
      EXPECT_EQ(lenient.status, 0) << lenient.err;
    }
    if (markers && std::string_view(c.name) != "a conflict marker as wide as a row") {
      EXPECT_EQ(lenient.status, 3);
      EXPECT_EQ(lenient.err, strict.err);
    }
  }
  // A line lost or added is told as the text's shape, which says more than what the strict
  // rules would name first: the header line read as a row, or a character before it.
  const std::string font = font_text(8);
  const converted lost = run_converter({"pack", "--strict"}, with_line(font, 60, ""));
  EXPECT_EQ(lost.err,
            "<stdin>:69:1: header line holds 0 of 8 numbers "
            "(after the 16 row lines of the picture on line 52)\n");
  const converted cut = run_converter(
      {"pack", "--strict"}, "8 2 1 0 0 0 0 0\n#.X.....\n........\n8 2 1 0 0 0 0 0\n........\n");
  EXPECT_EQ(cut.err,
            "<stdin>:6: text ends after 1 of 2 row lines of the "
            "picture on line 4\n");
  EXPECT_EQ(cut.out, "");
}

TEST(PictureFiles, StrictPackClearsAShortRowWhateverTheClearWidth) {
  // Rows of 8 pixels: a full row, then two short ones, and a row line left empty.
  const std::string rows = "########\n.#\n#\n\n";
  struct shape {
    const char* clear_width;
    std::string lenient;  // the bytes of the rows as the filters' rule packs them
  };
  const shape cases[] = {
      {"0", "\xFF\x5F\x9F\x1F"},  // each short row keeps the pixels of the row above
      {"4", "\xFF\x4F\x8F\x0F"},  // and past the clear width
      {"8", std::string("\xFF\x40\x80\x00", 4)},
  };
  for (const shape& c : cases) {
    SCOPED_TRACE(c.clear_width);
    const std::string text = std::string(c.clear_width) + " 4 1 0 0 0 0 0\n" + rows;
    const converted lenient = run_converter({"pack"}, text);
    const converted strict = run_converter({"pack", "--strict"}, text);
    ASSERT_EQ(lenient.status, 0) << lenient.err;
    ASSERT_EQ(strict.status, 0) << strict.err;
    EXPECT_EQ(strict.err, "");
    ASSERT_EQ(lenient.out.size(), 20U);
    EXPECT_TRUE(lenient.out.substr(16) == c.lenient);
    EXPECT_TRUE(strict.out.substr(0, 16) == lenient.out.substr(0, 16));
    EXPECT_TRUE(strict.out.substr(16) == std::string("\xFF\x40\x80\x00", 4));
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

// Input that fails part-way is trouble, said in one line: a pack writes nothing, and a show
// has written no more than the pictures before the failure.
TEST(PictureFiles, InputThatFailsPartWayIsTroubleInOneLine) {
  const std::string text = font_text(40);
  const std::string file = run_converter({"pack"}, text).out;
  for (const bool pack : {false, true}) {
    const std::string& input = pack ? text : file;
    const std::string& output = pack ? file : text;
    for (const std::size_t after :
         {std::size_t{0}, std::size_t{1}, std::size_t{100}, input.size() / 2, input.size() - 1}) {
      for (const bool pipe_sized : {false, true}) {
        bitmaptext::frame_options options;
        options.conversion = reference::failing_input({pipe_sized ? 64U : 0U, 0}, after, EIO);
        const converted run = run_converter({pack ? "pack" : "show"}, input, options);
        ASSERT_EQ(run.status, 2) << after;
        ASSERT_EQ(run.err, "bitmaptext: standard input: Input/output error\n") << after;
        if (pack) {
          ASSERT_EQ(run.out, "") << after;
        } else {
          ASSERT_LE(run.out.size(), output.size());
          ASSERT_TRUE(output.compare(0, run.out.size(), run.out) == 0) << after;
        }
      }
    }
  }
}

// A text whose output is too large to hold is read twice, from its file; a file that
// changed in between is not packed from what it has become, and nothing is written.
ssize_t read_then_grow_the_file(int fd, void* data, std::size_t n) {
  const ssize_t got = ::read(fd, data, n);
  if (got == 0) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || ::pwrite(fd, "\n", 1, status.st_size) != 1) std::abort();
  }
  return got;
}

TEST(PictureFiles, TextThatChangesBetweenItsReadsIsNotPacked) {
  // 1000 rows of 8192 bytes, all from the cleared line buffer: 8 MB, more than is held.
  std::string text = "65535 1000 8192 0 0 0 0 0\n" + std::string(1000, '\n');
  bitmaptext::frame_options unchanged;
  const converted whole = run_converter({"pack"}, text, unchanged);
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(whole.out.size(), 16 + 1000 * 8192U);
  bitmaptext::frame_options changing;
  changing.conversion.read_call = read_then_grow_the_file;
  const converted run = run_converter({"pack"}, text, changing);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "bitmaptext: standard input: input changed while it was packed\n");
  EXPECT_EQ(run.out, "");
}

// A text whose output is too large to hold is read twice, from its file, and may change in
// between with its size and time kept: the second pass is held to the sums of the first
// pass's output, a block of 64 KiB at a time, so that what is written is always the
// beginning of the pack of the text that was checked. Stand-ins for read(2) change what the
// second pass reads.
namespace second_pass {
int passes = 0;
enum class change { flip, cut, append } what = change::flip;
std::size_t at = 0;  // flip: the byte changed; cut: where the text ends
char to = '#';
std::string appended;

ssize_t read(int fd, void* data, std::size_t n) {
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  if (offset == 0) ++passes;
  const auto from = static_cast<std::size_t>(offset);
  if (passes == 2 && what == change::cut) {
    if (from >= at) return 0;
    n = std::min(n, at - from);
  }
  const ssize_t got = ::read(fd, data, n);
  if (passes != 2 || got < 0) return got;
  auto* bytes = static_cast<char*>(data);
  if (what == change::flip && at >= from && at < from + static_cast<std::size_t>(got)) {
    bytes[at - from] = to;
  }
  if (what == change::append && got == 0 && !appended.empty()) {
    const std::size_t size = std::min(n, appended.size());
    std::copy_n(appended.data(), size, bytes);
    appended.erase(0, size);
    return static_cast<ssize_t>(size);
  }
  return got;
}
}  // namespace second_pass

TEST(PictureFiles, TextThatChangesWhileItIsPackedAgainWritesOnlyWhatWasChecked) {
  // 1000 rows of 8192 bytes from lines of 8 pixels, the rest of each row clear: 8 MB.
  const std::string header = "65535 1000 8192 0 0 0 0 0\n";
  std::string text = header;
  for (int row = 0; row < 1000; ++row) text += "........\n";
  const converted whole = run_converter({"pack"}, text);
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(whole.out.size(), 16 + 1000 * 8192U);
  constexpr std::size_t block = 65536;
  const auto row_line = [&](std::size_t row) { return header.size() + 9 * row; };
  const auto before_row = [&](std::size_t row) { return (16 + row * 8192) / block * block; };
  struct changed {
    const char* name;
    std::vector<const char*> args;
    second_pass::change what;
    std::size_t at;
    char to;
    std::string appended;
    // The bytes of the checked pack written, where the block that differs is known; npos:
    // some whole blocks of it, short of its end.
    std::size_t written;
  };
  const changed cases[] = {
      {"a pixel set in row 900",
       {"pack"},
       second_pass::change::flip,
       row_line(900),
       '#',
       "",
       before_row(900)},
      {"a pixel set in row 900, strictly",
       {"pack", "--strict"},
       second_pass::change::flip,
       row_line(900),
       '#',
       "",
       before_row(900)},
      {"a pixel set in row 0", {"pack"}, second_pass::change::flip, row_line(0), '#', "", 0},
      {"the text cut in row 500",
       {"pack"},
       second_pass::change::cut,
       row_line(500) + 3,
       0,
       "",
       std::string::npos},
      {"half a picture appended",
       {"pack"},
       second_pass::change::append,
       0,
       0,
       "8 4 1 0 0 0 0 0\n#\n",
       std::string::npos},
      {"a whole picture appended",
       {"pack"},
       second_pass::change::append,
       0,
       0,
       "8 1 1 0 0 0 0 0\n#\n",
       std::string::npos},
  };
  for (const changed& c : cases) {
    SCOPED_TRACE(c.name);
    second_pass::passes = 0;
    second_pass::what = c.what;
    second_pass::at = c.at;
    second_pass::to = c.to;
    second_pass::appended = c.appended;
    bitmaptext::frame_options options;
    options.conversion.read_call = second_pass::read;
    const converted run = run_converter(c.args, text, options);
    EXPECT_EQ(second_pass::passes, 2);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "bitmaptext: standard input: input changed while it was packed\n");
    ASSERT_LT(run.out.size(), whole.out.size());
    EXPECT_EQ(run.out.size() % block, 0U);
    EXPECT_TRUE(whole.out.compare(0, run.out.size(), run.out) == 0);
    if (c.written != std::string::npos) {
      EXPECT_EQ(run.out.size(), c.written);
    }
  }
  // An x typed in place of a "." packs as the "." did: the output is still the pack of the
  // text that was checked, strictly too, and is written whole.
  second_pass::passes = 0;
  second_pass::what = second_pass::change::flip;
  second_pass::at = row_line(900);
  second_pass::to = 'x';
  bitmaptext::frame_options typing;
  typing.conversion.read_call = second_pass::read;
  const converted typed = run_converter({"pack", "--strict"}, text, typing);
  EXPECT_EQ(second_pass::passes, 2);
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_TRUE(typed.out == whole.out);
  // A write that fails in the second pass is told as the write, with what it wrote.
  for (const int error : {ENOSPC, EFBIG, EPIPE}) {
    bitmaptext::frame_options failing;
    failing.conversion = reference::failing_output({}, 100000, error);
    const converted run = run_converter({"pack"}, text, failing);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("bitmaptext: cannot write standard output: ") +
                           std::strerror(error) + "\n");
    EXPECT_TRUE(run.out == whole.out.substr(0, 100000));
  }
}

// Strictly as leniently, a header line may end in any number of blanks, past what the
// reader holds of a line at once, and the strict rules name the character after them.
TEST(PictureFiles, StrictPackTakesAHeaderLineWithManyBlanks) {
  const std::string blanks(600000, ' ');
  for (const std::string& line :
       {"8 1 1 0 0 0 0 0" + blanks, blanks + "8 1 1 0 0 0 0 0", "8 1 1 0" + blanks + "0 0 0 0"}) {
    const std::string text = line + "\n#.......\n";
    const converted lenient = run_converter({"pack"}, text);
    const converted strict = run_converter({"pack", "--strict"}, text);
    EXPECT_EQ(lenient.status, 0) << lenient.err;
    EXPECT_EQ(strict.status, 0) << strict.err;
    EXPECT_TRUE(strict.out == lenient.out);
    EXPECT_EQ(strict.out.size(), 17U);
  }
  const converted after =
      run_converter({"pack", "--strict"}, "8 1 1 0 0 0 0 0" + blanks + "x\n#.......\n");
  EXPECT_EQ(after.status, 1);
  EXPECT_EQ(after.err, "<stdin>:1:600016: the header line goes on after its 8 numbers\n");
}

}  // namespace
