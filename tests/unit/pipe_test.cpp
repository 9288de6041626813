// SPDX-License-Identifier: MIT
// Pipes are grown to cut the wake-ups between a program and its peers: never shrunk, left
// alone when the system refuses, and the bytes through them the same either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "conversion.hpp"
#include "in_process.hpp"
#include "io.hpp"

namespace bitmaptext {
namespace {

int pipe_size(int fd) {
  return fcntl(fd, F_GETPIPE_SZ);
}

struct pipe_ends {
  int read = -1, write = -1;
  pipe_ends() {
    int fds[2];
    if (pipe(fds) == 0) read = fds[0], write = fds[1];
  }
  ~pipe_ends() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

int refuse(int, int) {
  errno = EPERM;
  return -1;
}

TEST(Pipes, GrownOnceAndNeverShrunk) {
  pipe_ends small;
  ASSERT_LT(pipe_size(small.write), static_cast<int>(grown_pipe_size));
  grow_pipe(small.write);
  EXPECT_EQ(pipe_size(small.read), static_cast<int>(grown_pipe_size));

  // A pipe someone made larger stays as large (beyond 1 MiB needs privilege; at 1 MiB the
  // pipe is already as large as it is grown).
  pipe_ends large;
  if (fcntl(large.write, F_SETPIPE_SZ, 4 << 20) < 0) {
    ASSERT_GE(fcntl(large.write, F_SETPIPE_SZ, static_cast<int>(grown_pipe_size)), 0);
  }
  const int before = pipe_size(large.write);
  grow_pipe(large.write);
  EXPECT_EQ(pipe_size(large.write), before);

  // A refusal leaves the pipe as it was.
  pipe_ends refused;
  const int default_size = pipe_size(refused.write);
  grow_pipe(refused.write, refuse);
  EXPECT_EQ(pipe_size(refused.write), default_size);
}

// A conversion with a pipe on each side, fed and drained by threads.
std::string through_pipes(conversion_result (*convert)(int, int, const io_options&),
                          const std::string& input, const io_options& options, int& in_size_after,
                          int& out_size_after) {
  pipe_ends in, out;
  std::thread feeder([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(in.write, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(in.write);
    in.write = -1;
  });
  std::string output;
  std::thread drainer([&] {
    char chunk[65536];
    for (ssize_t n; (n = read(out.read, chunk, sizeof chunk)) > 0;)
      output.append(chunk, static_cast<std::size_t>(n));
  });
  const conversion_result result = convert(in.read, out.write, options);
  EXPECT_TRUE(result.ok()) << result.error;
  in_size_after = pipe_size(in.read);
  out_size_after = pipe_size(out.write);
  close(out.write);
  out.write = -1;
  feeder.join();
  drainer.join();
  return output;
}

TEST(Pipes, SameBytesWhetherGrownOrRefused) {
  std::string stream = {0, 0, 1, 0, 4, 0};  // 256 rows of 1024 bytes
  stream.resize(16, '\0');
  for (std::size_t i = 0; i < 256 * 1024; ++i) stream += static_cast<char>(i * 2654435761U >> 9);
  const std::string text = reference::decode(stream).output;
  for (const pipe_resize_function resize : {pipe_resize_function{nullptr}, refuse}) {
    const io_options options{.pipe_resize = resize};
    const int expected_size =
        resize ? pipe_size(pipe_ends().write) : static_cast<int>(grown_pipe_size);
    int in_size = 0, out_size = 0;
    EXPECT_TRUE(through_pipes(decode_bitmap, stream, options, in_size, out_size) == text);
    EXPECT_EQ(in_size, expected_size);
    EXPECT_EQ(out_size, expected_size);
    EXPECT_TRUE(through_pipes(encode_text, text, options, in_size, out_size) == stream);
    EXPECT_EQ(in_size, expected_size);
    EXPECT_EQ(out_size, expected_size);
  }
}

}  // namespace
}  // namespace bitmaptext
