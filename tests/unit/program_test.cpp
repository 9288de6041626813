// SPDX-License-Identifier: MIT
// What the programs do around a conversion: refusing input that is their own output,
// checking the close of the output, and one line on standard error for what failed.
#include "frame/program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "memory_file.hpp"

namespace {

using bitmaptext::frame_options;

const std::string picture = "8 1 1 0 0 0 0 0\n#......#\n";
const std::string packed = std::string("\0\x08\0\x01\0\x01", 6) + std::string(10, '\0') + "\x81";

struct filter_run {
  int status;
  std::string output;
  std::string diagnostics;
};

// Runs the encoder as its program does, with its output on a memory file whose close goes
// through `options`.
filter_run run_encoder(const std::string& input, const frame_options& options) {
  const reference::memory_file in(input), out;
  const int closed = dup(out.fd());  // the filter closes its output; out reads it back
  testing::internal::CaptureStderr();
  const int status =
      bitmaptext::run_filter("txt2bitmap", bitmaptext::encode_text, in.fd(), closed, options);
  return {status, out.contents(), testing::internal::GetCapturedStderr()};
}

int close_error = 0;
int failing_close(int fd) {
  close(fd);
  errno = close_error;
  return -1;
}

TEST(Program, CloseOfTheOutputIsChecked) {
  const frame_options failing{.close_call = failing_close};
  close_error = EIO;
  const filter_run lost = run_encoder(picture, failing);
  EXPECT_EQ(lost.status, 1);
  EXPECT_EQ(lost.diagnostics, "txt2bitmap: cannot write standard output: Input/output error\n");

  // An output that was never open: nothing was lost that a write did not report already.
  close_error = EBADF;
  const filter_run never_open = run_encoder(picture, failing);
  EXPECT_EQ(never_open.status, 0);
  EXPECT_EQ(never_open.diagnostics, "");
  EXPECT_EQ(never_open.output, packed);

  // The conversion's own failure comes first, and is the one line.
  close_error = EIO;
  const filter_run both = run_encoder("8 -1 1 0 0 0 0 0\n", failing);
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.diagnostics, "txt2bitmap: row count -1 is negative\n");
}

TEST(Program, GoodInputSucceedsQuietly) {
  const filter_run run = run_encoder(picture, {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.diagnostics, "");
  EXPECT_EQ(run.output, packed);
}

// A file on disk opened as the shell would for `< f` and for the output redirection.
class InputIsOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/bitmaptext-same-XXXXXX";
    const int fd = mkstemp(path_.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, picture.data(), picture.size()), static_cast<ssize_t>(picture.size()));
    close(fd);
    in_ = open(path_.c_str(), O_RDONLY);
  }
  void TearDown() override {
    close(in_);
    unlink(path_.c_str());
  }
  int open_output(int flags) { return open(path_.c_str(), flags); }

  std::string path_;
  int in_ = -1;
};

TEST_F(InputIsOutput, RefusedWhileInputIsLeftWhateverTheOutputsMode) {
  struct output_case {
    const char* redirection;
    int flags;
    off_t read_at;  // the input's offset; the end of the input for -1
    bool refused;
  };
  const output_case output_cases[] = {
      {"1<>f", O_RDWR, 0, true},
      {">>f", O_WRONLY | O_APPEND, 0, true},
      {">>f, input partly read", O_WRONLY | O_APPEND, 5, true},
      {"1<>f, input all read", O_RDWR, -1, false},
      {">>f, input all read", O_WRONLY | O_APPEND, -1, false},
  };
  for (const output_case& c : output_cases) {
    const int out = open_output(c.flags);
    ASSERT_GE(out, 0);
    lseek(in_, c.read_at < 0 ? 0 : c.read_at, c.read_at < 0 ? SEEK_END : SEEK_SET);
    EXPECT_EQ(bitmaptext::input_is_output(in_, out), c.refused) << c.redirection;
    close(out);
  }
  lseek(in_, 0, SEEK_SET);
  const reference::memory_file other(picture);
  EXPECT_FALSE(bitmaptext::input_is_output(in_, other.fd()));
  EXPECT_FALSE(bitmaptext::input_is_output(other.fd(), in_));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(bitmaptext::input_is_output(fds[0], fds[1]));
  close(fds[0]);
  close(fds[1]);
}

TEST_F(InputIsOutput, FilterWritesNothingAndSaysSo) {
  const int out = open_output(O_RDWR);
  testing::internal::CaptureStderr();
  const int status = bitmaptext::run_filter("txt2bitmap", bitmaptext::encode_text, in_, out);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "txt2bitmap: input file is output file\n");
  EXPECT_EQ(reference::memory_file::contents_of(in_), picture);
}

}  // namespace
