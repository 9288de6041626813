// SPDX-License-Identifier: MIT
// A program whose standard output is the very file it reads would overwrite its input before
// reading it, or read its own output back as more input: appending to the input grows it for
// as long as the header's rows last. Either way the program refuses before it writes, and
// leaves the file or device as it was, as cat does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_program.hpp"

namespace e2e {
namespace {

const std::string stream = from_hex("00 10 00 02 00 02 00 01 00 02 00 03 00 04 00 05 A5 0F FF 00");
const std::string text = "16 2 2 1 2 3 4 5\n#.#..#.#....####\n########........\n";
// The same pictures with their last row missing.
const std::string cut_stream = stream.substr(0, 18);
const std::string cut_text = text.substr(0, 34);

struct program_case {
  const std::string& (*program)();
  const char* name;
  const std::string& input;
};

const program_case inputs[] = {
    {bitmap2txt, "bitmap2txt", stream},
    {bitmap2txt, "bitmap2txt", cut_stream},
    {txt2bitmap, "txt2bitmap", text},
    {txt2bitmap, "txt2bitmap", cut_text},
};

// With F for the file or device.
const char* const same_file_redirections[] = {"< F >> F", "< F 1<> F", "0<> F 1>&0"};

std::string command(const program_case& c, const char* redirections, const std::string& file,
                    const temp_file& err) {
  std::string line = c.program() + " ";
  for (const char* p = redirections; *p != '\0'; ++p) line += *p == 'F' ? file : std::string(1, *p);
  return line + " 2> " + err.path();
}

void expect_refused(int status, const temp_file& err, const program_case& c, const char* how) {
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name << " " << how;
  EXPECT_EQ(err.contents(), std::string(c.name) + ": input file is output file\n") << how;
}

TEST(SameFile, InputThatIsOutputIsRefusedWhateverTheOutputsMode) {
  for (const program_case& c : inputs) {
    for (const char* redirections : same_file_redirections) {
      temp_file file(c.input), err;
      expect_refused(std::system(command(c, redirections, file.path(), err).c_str()), err, c,
                     redirections);
      EXPECT_TRUE(file.contents() == c.input) << c.name << " " << redirections << ": changed";
    }
  }
}

TEST(SameFile, InputReadToItsEndMayBeAppendedTo) {
  // The shell's `<>` opens without truncating, so the output lands after what was read.
  for (const program_case& c : {inputs[0], inputs[2]}) {
    temp_file file(c.input), err;
    const std::string skip_all = "{ cat > /dev/null; " + c.program() + "; } < " + file.path() +
                                 " >> " + file.path() + " 2> " + err.path();
    const int status = std::system(skip_all.c_str());
    // Nothing is left to read: an empty input, refused as such, but not as the same file.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
    EXPECT_EQ(err.contents().find("input file is output file"), std::string::npos) << c.name;
  }
}

// The whole-file converter follows the same rule, in every form, for a file named on its
// command line too; as its trouble, with status 2.
TEST(SameFile, WholeFileConverterRefusesItsOwnInputAsOutput) {
  const std::string& bitmaptext = e2e::bitmaptext();
  struct converter_case {
    const char* verb;
    const std::string& input;
  };
  for (const converter_case& c : {converter_case{"show", stream}, converter_case{"pack", text}}) {
    for (const char* redirections : same_file_redirections) {
      temp_file file(c.input), err;
      std::string line = bitmaptext + " " + c.verb + " ";
      for (const char* p = redirections; *p != '\0'; ++p) {
        line += *p == 'F' ? file.path() : std::string(1, *p);
      }
      const int status = std::system((line + " 2> " + err.path()).c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.verb << " " << redirections;
      EXPECT_EQ(err.contents(), "bitmaptext: input file is output file\n") << redirections;
      EXPECT_TRUE(file.contents() == c.input) << c.verb << " " << redirections << ": changed";
    }
    for (const char* output : {" >> ", " 1<> "}) {
      temp_file file(c.input), err;
      const std::string line = bitmaptext + " " + c.verb + " " + file.path() + output +
                               file.path() + " 2> " + err.path();
      const int status = std::system(line.c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.verb << output;
      EXPECT_EQ(err.contents(), "bitmaptext: " + file.path() + ": input file is output file\n");
      EXPECT_TRUE(file.contents() == c.input) << c.verb << output << ": changed";
    }
  }
}

// A 32-bit build without 64-bit file offsets cannot even look at a file past 2 GiB.
TEST(SameFile, RefusedOnAFileLargerThan2GiB) {
  temp_file file(stream), err;
  constexpr off_t size = off_t{3} << 30;
  ASSERT_EQ(truncate(file.path().c_str(), size), 0);  // sparse: takes no room on disk
  const program_case c = inputs[0];
  expect_refused(std::system(command(c, "< F 1<> F", file.path(), err).c_str()), err, c, "1<>");
  struct stat after;
  ASSERT_EQ(stat(file.path().c_str(), &after), 0);
  EXPECT_EQ(after.st_size, size);
  std::FILE* f = std::fopen(file.path().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string head(stream.size(), '\0');
  EXPECT_EQ(std::fread(head.data(), 1, head.size(), f), head.size());
  std::fclose(f);
  EXPECT_TRUE(head == stream);
}

// A loop device over a file: one device read and written through one node. Only root can
// make one, and only where the kernel has loop devices.
TEST(SameFile, RefusedOnABlockDevice) {
  for (const program_case& c : inputs) {
    // A loop device's size is its file's in whole 512-byte sectors.
    std::string contents = c.input;
    contents.resize(4096, c.input == text || c.input == cut_text ? '\n' : '\0');
    temp_file file(contents), err, device_name;
    const std::string attach =
        "losetup --find --show " + file.path() + " > " + device_name.path() + " 2> /dev/null";
    if (geteuid() != 0 || std::system(attach.c_str()) != 0) {
      GTEST_SKIP() << "no loop device can be made here";
    }
    std::string device = device_name.contents();
    while (!device.empty() && device.back() == '\n') device.pop_back();
    for (const char* redirections : same_file_redirections) {
      expect_refused(std::system(command(c, redirections, device, err).c_str()), err, c,
                     redirections);
    }
    EXPECT_EQ(std::system(("losetup --detach " + device).c_str()), 0);
    EXPECT_TRUE(file.contents() == contents) << c.name << ": the device was written";
  }
}

}  // namespace
}  // namespace e2e
