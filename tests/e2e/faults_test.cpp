// SPDX-License-Identifier: MIT
// Both programs when the world around them fails: input that cannot be read, output that
// cannot be written, a reader that goes away, writes that stop and resume.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "run_program.hpp"

namespace e2e {
namespace {

// 512 rows of 8192 bytes: 4 MiB packed, 32 MiB as text.
const std::string& big_stream() {
  static const std::string stream = random_stream(65535, 512, 8192);
  return stream;
}

const std::string& big_text() {
  static const std::string text = run(bitmap2txt(), big_stream()).out;
  return text;
}

struct program_case {
  const std::string& (*program)();
  const std::string& (*input)();
  const std::string& (*output)();
};

// A blank canvas: a header line alone, whose rows all come from the cleared line buffer.
const std::string& blank_canvas_text() {
  static const std::string text = "64 1000000 8 0 0 0 0 0\n";
  return text;
}

const std::string& blank_canvas_stream() {
  static const std::string stream =
      from_hex("00 40 42 40 00 08 00 00 00 00 00 00 00 00 00 00") + std::string(8000000, '\0');
  return stream;
}

const program_case both[] = {{bitmap2txt, big_stream, big_text},
                             {txt2bitmap, big_text, big_stream},
                             {txt2bitmap, blank_canvas_text, blank_canvas_stream}};

struct small_case {
  const std::string& (*program)();
  const char* name;
  std::string input;  // a complete picture
};

const small_case small[] = {
    {bitmap2txt, "bitmap2txt", from_hex("00 08 00 01 00 01 00 00 00 00 00 00 00 00 00 00 81")},
    {txt2bitmap, "txt2bitmap", "8 1 1 0 0 0 0 0\n#......#\n"},
    {txt2bitmap, "txt2bitmap", "0 100 65535 0 0 0 0 0\n"},
};

TEST(Faults, UnreadableInput) {
  for (const small_case& c : small) {
    const run_result r = run(c.program(), "", {.input_path = "/"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, std::string(c.name) + ": cannot read standard input: Is a directory\n");
  }
}

TEST(Faults, OutputThatCannotBeWritten) {
  for (const small_case& c : small) {
    const run_result full = run(c.program(), c.input, {.output_path = "/dev/full"});
    EXPECT_EQ(full.status, 1) << c.name;
    EXPECT_EQ(full.err,
              std::string(c.name) + ": cannot write standard output: No space left on device\n");
    const run_result closed = run(c.program(), c.input, {.close_output = true});
    EXPECT_EQ(closed.status, 1) << c.name;
    EXPECT_EQ(closed.err,
              std::string(c.name) + ": cannot write standard output: Bad file descriptor\n");
  }
}

// A child whose standard input is a file and whose standard output is a pipe we hold.
struct piped_child {
  pid_t pid;
  int out;
};

piped_child start(const std::string& program, const temp_file& input, bool ignore_sigpipe) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    const int in = open(input.path().c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    exec_program(program);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Waits at most `seconds` for the child; -1 if it is still running then (and is killed).
int wait_for(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// `program < big | head -c 10`: the program ends at once by SIGPIPE, and when SIGPIPE is
// ignored it reports the broken pipe and fails.
TEST(Faults, ReaderGoesAwayEarly) {
  for (const program_case& c : both) {
    temp_file input(c.input());
    for (bool ignore_sigpipe : {false, true}) {
      const piped_child child = start(c.program(), input, ignore_sigpipe);
      char first[10];
      ASSERT_EQ(read(child.out, first, sizeof first), 10) << c.program();
      close(child.out);
      const int status = wait_for(child.pid, 20);
      ASSERT_NE(status, -1) << c.program() << " kept running after its reader left";
      if (ignore_sigpipe) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.program();
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << c.program();
      }
    }
  }
}

TEST(Faults, BrokenPipeIsReported) {
  for (const program_case& c : both) {
    temp_file input(c.input()), err;
    // The shell ignores SIGPIPE for the program; the reader takes ten bytes and leaves.
    const std::string command = "trap '' PIPE; " + c.program() + " < " + input.path() + " 2> " +
                                err.path() + " | head -c 10 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string name = c.program().substr(c.program().rfind('/') + 1);
    EXPECT_EQ(err.contents(), name + ": cannot write standard output: Broken pipe\n");
  }
}

// The most a program grows a pipe to.
constexpr std::size_t grown_pipe_bytes = std::size_t{1} << 20;

// Stopping and continuing a program that is blocked writing to a pipe makes its writes return
// early with part of the data written; none of it may be lost or repeated.
TEST(Faults, WritesCutShortByStopAndContinue) {
  for (const program_case& c : both) {
    temp_file input(c.input());
    const piped_child child = start(c.program(), input, false);
    std::string received;
    char chunk[4096];
    int round = 0;
    for (;;) {
      pollfd ready = {child.out, POLLIN, 0};
      poll(&ready, 1, 1000);
      const ssize_t n = read(child.out, chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
      // Only while more is to come than the pipe holds, so the program is surely still writing:
      // job control signals during the sanitizers' leak check at exit would hang it.
      const bool writing = received.size() + 2 * grown_pipe_bytes < c.output().size();
      if (++round % 16 == 0 && writing) {
        kill(child.pid, SIGSTOP);
        kill(child.pid, SIGCONT);
      }
    }
    close(child.out);
    const int status = wait_for(child.pid, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.program();
    EXPECT_TRUE(received == c.output()) << c.program() << ": output differs, " << received.size()
                                        << " of " << c.output().size() << " bytes";
  }
}

}  // namespace
}  // namespace e2e
