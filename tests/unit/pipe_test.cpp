// SPDX-License-Identifier: MIT
// Pipes are grown to cut the wake-ups between a program and its peers, but only for a
// conversion that would fill them: each grown pipe takes pages of the user's pipe quota.
// Never shrunk, left alone when the system refuses, and the bytes through them the same
// either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>

#include "conversion/conversion.hpp"
#include "frame/file_converter.hpp"
#include "frame/program.hpp"
#include "in_process.hpp"
#include "io/io.hpp"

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

TEST(Pipes, GrownOnlyForTrafficBeyondTheirSizeAndNeverShrunk) {
  pipe_ends small;
  const int default_size = pipe_size(small.write);
  ASSERT_LT(default_size, static_cast<int>(grown_pipe_size));
  grow_pipe(small.write, static_cast<std::uint64_t>(default_size));
  EXPECT_EQ(pipe_size(small.read), default_size);
  grow_pipe(small.write, static_cast<std::uint64_t>(default_size) + 1);
  EXPECT_EQ(pipe_size(small.read), static_cast<int>(grown_pipe_size));

  // A pipe someone made larger stays as large (beyond 1 MiB needs privilege; at 1 MiB the
  // pipe is already as large as it is grown).
  pipe_ends large;
  if (fcntl(large.write, F_SETPIPE_SZ, 4 << 20) < 0) {
    ASSERT_GE(fcntl(large.write, F_SETPIPE_SZ, static_cast<int>(grown_pipe_size)), 0);
  }
  const int before = pipe_size(large.write);
  grow_pipe(large.write, std::uint64_t{1} << 40);
  EXPECT_EQ(pipe_size(large.write), before);

  // A refusal leaves the pipe as it was.
  pipe_ends refused;
  grow_pipe(refused.write, std::uint64_t{1} << 40, refuse);
  EXPECT_EQ(pipe_size(refused.write), default_size);
}

// A program's run with a pipe on each side, fed and drained by threads.
struct piped_run {
  std::string output;
  int in_size;  // the pipes' sizes when the conversion has ended
  int out_size;
};
using program_run = std::function<int(int in_fd, int out_fd, const frame_options& options)>;

piped_run through_pipes(const program_run& program, const std::string& input,
                        const frame_options& options) {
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
  piped_run run{"", 0, 0};
  std::thread drainer([&] {
    char chunk[65536];
    for (ssize_t n; (n = read(out.read, chunk, sizeof chunk)) > 0;)
      run.output.append(chunk, static_cast<std::size_t>(n));
  });
  frame_options measured = options;
  measured.close_call = [](int) { return 0; };  // the sizes are read before the close below
  EXPECT_EQ(program(in.read, out.write, measured), 0);
  run.in_size = pipe_size(in.read);
  run.out_size = pipe_size(out.write);
  close(out.write);
  out.write = -1;
  feeder.join();
  drainer.join();
  return run;
}

piped_run through_pipes(conversion convert, const std::string& input,
                        const frame_options& options) {
  return through_pipes(
      [convert](int in, int out, const frame_options& o) {
        return run_filter("test", convert, in, out, o);
      },
      input, options);
}

std::string random_stream(unsigned row_count, unsigned row_bytes) {
  std::string stream = {0,
                        0,
                        static_cast<char>(row_count >> 8),
                        static_cast<char>(row_count),
                        static_cast<char>(row_bytes >> 8),
                        static_cast<char>(row_bytes)};
  stream.resize(16, '\0');
  for (std::size_t i = 0; i < std::size_t{row_count} * row_bytes; ++i)
    stream += static_cast<char>(i * 2654435761U >> 9);
  return stream;
}

TEST(Pipes, GrownForALargeConversionOnlyAndSameBytesWhetherGrownOrRefused) {
  const int default_size = pipe_size(pipe_ends().write);
  const int grown = static_cast<int>(grown_pipe_size);
  // Rows of 1024 bytes: 1 row fits a default pipe either way; 256 rows make 256 KiB of
  // packed bytes and 2 MiB of text; 16 rows make 16 KiB packed, 128 KiB as text, so only
  // the text's pipe is grown.
  struct size_case {
    unsigned rows;
    bool packed_grown, text_grown;
  };
  for (const size_case c :
       {size_case{1, false, false}, size_case{16, false, true}, size_case{256, true, true}}) {
    const std::string stream = random_stream(c.rows, 1024);
    const std::string text = reference::decode(stream).output;
    for (const pipe_resize_function resize : {pipe_resize_function{nullptr}, refuse}) {
      frame_options options;
      options.pipe_resize = resize;
      const auto expect = [&](bool grows) { return grows && !resize ? grown : default_size; };
      const piped_run decoded = through_pipes(decode_bitmap, stream, options);
      EXPECT_TRUE(decoded.output == text) << c.rows << " rows";
      EXPECT_EQ(decoded.in_size, expect(c.packed_grown)) << c.rows << " rows";
      EXPECT_EQ(decoded.out_size, expect(c.text_grown)) << c.rows << " rows";
      const piped_run encoded = through_pipes(encode_text, text, options);
      EXPECT_TRUE(encoded.output == stream) << c.rows << " rows";
      EXPECT_EQ(encoded.in_size, expect(c.text_grown)) << c.rows << " rows";
      EXPECT_EQ(encoded.out_size, expect(c.packed_grown)) << c.rows << " rows";
    }
  }
}

// carray and uncarray grow them too, input and output, once the file is larger than a
// pipe.
TEST(Pipes, GrownForCarrayAndUncarrayOfALargeFile) {
  const int default_size = pipe_size(pipe_ends().write);
  const int grown = static_cast<int>(grown_pipe_size);
  const auto verb = [](const char* name) {
    return [name](int in, int out, const frame_options& options) {
      const char* argv[] = {"bitmaptext", name};
      return run_file_converter(2, argv, in, out, options);
    };
  };
  for (const unsigned pictures : {1U, 4096U}) {
    std::string file;
    for (unsigned p = 0; p < pictures; ++p) file += random_stream(16, 1);
    const piped_run source = through_pipes(verb("carray"), file, {});
    const piped_run back = through_pipes(verb("uncarray"), source.output, {});
    EXPECT_TRUE(back.output == file) << pictures;
    const int expected = pictures > 1 ? grown : default_size;
    EXPECT_EQ(source.in_size, expected) << pictures;
    EXPECT_EQ(source.out_size, expected) << pictures;
    EXPECT_EQ(back.in_size, expected) << pictures;
    EXPECT_EQ(back.out_size, expected) << pictures;
  }
}

}  // namespace
}  // namespace bitmaptext
