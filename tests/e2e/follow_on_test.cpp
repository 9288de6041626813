// SPDX-License-Identifier: MIT
// Pictures that follow one another in one file: each program consumes exactly its own picture
// and leaves the file offset just after it, so that the next program starts there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "run_program.hpp"

namespace e2e {
namespace {

// Runs `script` under sh with the file as standard input; its standard output.
std::string with_input(const std::string& script, const std::string& input, bool through_pipe) {
  temp_file in(input), out;
  const std::string command = through_pipe
                                  ? "cat " + in.path() + " | { " + script + "; } > " + out.path()
                                  : "{ " + script + "; } < " + in.path() + " > " + out.path();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out.contents();
}

const std::string first_stream =
    from_hex("00 10 00 02 00 02 00 01 00 02 00 03 00 04 00 05 A5 0F FF 00");
const std::string second_stream = from_hex("00 08 00 01 00 01 00 00 00 00 00 00 00 00 00 00 81");
const std::string first_text = "16 2 2 1 2 3 4 5\n#.#..#.#....####\n########........\n";
const std::string second_text = "8 1 1 0 0 0 0 0\n#......#\n";

TEST(FollowOn, DecoderLeavesTheNextPicture) {
  const std::string b = bitmap2txt();
  // The decoder never reads ahead, so this holds on a pipe as well as on a file.
  for (bool through_pipe : {false, true}) {
    EXPECT_EQ(with_input(b + "; " + b, first_stream + second_stream, through_pipe),
              first_text + second_text);
    EXPECT_EQ(with_input(b + "; cat", first_stream + "rest", through_pipe), first_text + "rest");
  }
}

TEST(FollowOn, EncoderLeavesTheNextPictureInAFile) {
  const std::string t = txt2bitmap();
  EXPECT_EQ(with_input(t + "; " + t, first_text + second_text, false),
            first_stream + second_stream);
  // Row lines past the row count belong to whatever reads next; so does the rest of a file
  // after a row line that was longer than its row.
  EXPECT_EQ(with_input(t + "; cat", "8 1 1 0 0 0 0 0\n#\nnot a row\n", false),
            second_stream.substr(0, 16) + "\x80" + "not a row\n");
  const std::string long_line = "#......." + std::string(1 << 20, '#') + "\n";
  EXPECT_EQ(with_input(t + "; cat", "8 1 1 0 0 0 0 0\n" + long_line + "next\n", false),
            second_stream.substr(0, 16) + "\x80" + "next\n");
}

// A picture that fails is no reason to take the next reader's input: the offset is left
// after the header line that was refused, or after the rows used before a write failed.
TEST(FollowOn, EncoderLeavesTheNextPictureWhenItFails) {
  const std::string t = txt2bitmap();
  const std::string failing[][2] = {
      {t + " 2> /dev/null", "1 2 3\n"},
      {t + " 2> /dev/null", "8 -1 1 0 0 0 0 0\n"},
      {t + " > /dev/full 2> /dev/null", first_text},
  };
  for (const auto& [first, input] : failing) {
    EXPECT_EQ(with_input(first + "; " + t, input + second_text, false), second_stream) << input;
  }
}

// Offsets and sizes past 2 GiB, which 32-bit builds hold only with 64-bit file offsets: a
// picture that starts 3 GiB into a sparse file and is followed by 3 GiB more.
TEST(FollowOn, OffsetsPastTwoGibibytes) {
  const off_t gib = off_t{1} << 30, start = 3 * gib;
  struct program_case {
    const std::string& (*program)();
    const std::string& input;
    const std::string& output;
  };
  for (const program_case& c : {program_case{bitmap2txt, first_stream, first_text},
                                program_case{txt2bitmap, first_text, first_stream}}) {
    temp_file file, out, rest;
    const std::string picture = c.input + "after\n";
    const int fd = open(file.path().c_str(), O_RDWR);
    ASSERT_EQ(pwrite(fd, picture.data(), picture.size(), start),
              static_cast<ssize_t>(picture.size()));
    ASSERT_EQ(ftruncate(fd, start + static_cast<off_t>(picture.size()) + 3 * gib), 0);
    ASSERT_EQ(lseek(fd, start, SEEK_SET), start);
    // The shell's commands share the descriptor, and so its offset, with this process.
    const std::string command = "{ " + c.program() + " > " + out.path() + "; head -c 6 > " +
                                rest.path() + "; } <&" + std::to_string(fd);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(out.contents(), c.output) << c.program();
    EXPECT_EQ(rest.contents(), "after\n") << c.program();
    close(fd);
  }
}

// Through a pipe the encoder may take more than its picture, but its own output stays right.
TEST(FollowOn, EncoderOnAPipe) {
  EXPECT_EQ(with_input(txt2bitmap() + "; cat > /dev/null", first_text + second_text, true),
            first_stream);
}

}  // namespace
}  // namespace e2e
