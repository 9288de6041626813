// SPDX-License-Identifier: MIT
// A program whose standard output is the very file it reads would overwrite its input
// before reading it; it refuses, and leaves the file as it was. Appending stays allowed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run_program.hpp"

namespace e2e {
namespace {

const std::string stream = from_hex("00 10 00 02 00 02 00 01 00 02 00 03 00 04 00 05 A5 0F FF 00");
const std::string text = "16 2 2 1 2 3 4 5\n#.#..#.#....####\n########........\n";

struct same_file_case {
  const std::string& (*program)();
  const char* name;
  const std::string& input;
  const char* redirections;  // with F for the file
};

const same_file_case refused[] = {
    {bitmap2txt, "bitmap2txt", stream, "< F 1<>F"},
    {txt2bitmap, "txt2bitmap", text, "0<>F 1>&0"},
    {txt2bitmap, "txt2bitmap", text, "< F 1<>F"},
};

std::string command(const same_file_case& c, const temp_file& file, const temp_file& err) {
  std::string line = c.program() + " ";
  for (const char* p = c.redirections; *p != '\0'; ++p)
    line += *p == 'F' ? file.path() : std::string(1, *p);
  return line + " 2> " + err.path();
}

TEST(SameFile, InputThatIsOutputIsRefused) {
  for (const same_file_case& c : refused) {
    temp_file file(c.input), err;
    const int status = std::system(command(c, file, err).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.redirections;
    EXPECT_EQ(err.contents(), std::string(c.name) + ": input file is output file\n");
    EXPECT_TRUE(file.contents() == c.input) << c.redirections << ": the file was changed";
  }
}

TEST(SameFile, AppendingToTheInputIsAllowed) {
  const same_file_case appended[] = {{bitmap2txt, "bitmap2txt", stream, "< F >> F"},
                                     {txt2bitmap, "txt2bitmap", text, "< F >> F"}};
  for (const same_file_case& c : appended) {
    temp_file file(c.input), err;
    EXPECT_EQ(std::system(command(c, file, err).c_str()), 0) << c.redirections;
    EXPECT_EQ(err.contents(), "");
    EXPECT_TRUE(file.contents() == c.input + (c.input == stream ? text : stream)) << c.name;
  }
}

}  // namespace
}  // namespace e2e
