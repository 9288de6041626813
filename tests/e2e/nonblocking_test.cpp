// SPDX-License-Identifier: MIT
// Standard input and output left non-blocking by someone else (a parent that set O_NONBLOCK
// on a pipe, a terminal left so by another program): the programs wait for a slow peer and
// give the complete conversion.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "run_program.hpp"

namespace e2e {
namespace {

void set_nonblocking(int fd) {
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) throw std::runtime_error("fcntl");
}

struct slow_run {
  std::string out;
  int status = -1;
};

// Runs the program between two pipes, the chosen ones non-blocking on its side, and feeds
// and drains them in small pieces with a pause every few, so that the pipes run full and
// empty again and again.
slow_run run_with_slow_peer(const std::string& program, const std::string& input,
                            bool nonblocking_input, bool nonblocking_output) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  // O_NONBLOCK belongs to the open pipe end, which the program's descriptor will share.
  if (nonblocking_input) set_nonblocking(in[0]);
  if (nonblocking_output) set_nonblocking(out[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    exec_program(program);
  }
  close(in[0]);
  close(out[1]);
  set_nonblocking(in[1]);
  set_nonblocking(out[0]);

  // A program that fails stops reading; that is for the test to report, not to die of.
  std::signal(SIGPIPE, SIG_IGN);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  slow_run result;
  std::size_t fed = 0;
  int feed = in[1];
  char chunk[4096];
  for (int round = 1;; ++round) {
    if (feed >= 0 && fed == input.size()) close(feed), feed = -1;
    pollfd ready[2] = {{out[0], POLLIN, 0}, {feed, POLLOUT, 0}};
    poll(ready, feed >= 0 ? 2 : 1, 1000);
    const ssize_t got = read(out[0], chunk, sizeof chunk);
    if (got == 0) break;
    if (got > 0) result.out.append(chunk, static_cast<std::size_t>(got));
    if (feed >= 0) {
      const std::size_t piece = std::min(sizeof chunk, input.size() - fed);
      const ssize_t put = write(feed, input.data() + fed, piece);
      if (put > 0) fed += static_cast<std::size_t>(put);
    }
    if (round % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  if (feed >= 0) close(feed);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// 64 rows of 8192 bytes: 512 KiB packed, 4 MiB as text, many times a pipe's capacity.
const std::string& stream() {
  static const std::string s = random_stream(0, 64, 8192);
  return s;
}

const std::string& text() {
  static const std::string t = run(bitmap2txt(), stream()).out;
  return t;
}

TEST(NonBlocking, SlowPeerGetsTheWholeConversion) {
  ASSERT_EQ(text().size(), 20 + 64 * (8 * 8192 + 1));
  struct direction {
    const char* name;
    bool input, output;
  };
  for (const direction d : {direction{"input", true, false}, direction{"output", false, true},
                            direction{"both", true, true}}) {
    const slow_run decoded = run_with_slow_peer(bitmap2txt(), stream(), d.input, d.output);
    EXPECT_EQ(decoded.status, 0) << "bitmap2txt, non-blocking " << d.name;
    EXPECT_TRUE(decoded.out == text()) << "bitmap2txt, non-blocking " << d.name << ": "
                                       << decoded.out.size() << " of " << text().size();
    const slow_run encoded = run_with_slow_peer(txt2bitmap(), text(), d.input, d.output);
    EXPECT_EQ(encoded.status, 0) << "txt2bitmap, non-blocking " << d.name;
    EXPECT_TRUE(encoded.out == stream()) << "txt2bitmap, non-blocking " << d.name << ": "
                                         << encoded.out.size() << " of " << stream().size();
  }
}

// Standard error a full non-blocking pipe: the diagnostic waits until the reader makes room,
// and arrives as one whole line.
TEST(NonBlocking, DiagnosticWaitsForAFullStandardError) {
  struct failing_case {
    const std::string& (*program)();
    std::string input, line;
  };
  const failing_case cases[] = {
      {txt2bitmap, "1 2 3\n", "txt2bitmap: header line holds 3 of 8 numbers\n"},
      {bitmap2txt, "\x01\x02", "bitmap2txt: input ends inside the header (2 of 16 bytes)\n"},
  };
  for (const failing_case& c : cases) {
    temp_file input(c.input);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    set_nonblocking(err[1]);
    std::size_t filled = 0;
    const std::string block(4096, 'x');
    for (ssize_t n; (n = write(err[1], block.data(), block.size())) > 0;)
      filled += static_cast<std::size_t>(n);
    const pid_t pid = fork();
    if (pid == 0) {
      const int in = open(input.path().c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err[1], 2);
      close(err[0]);
      exec_program(c.program());
    }
    close(err[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the program meets EAGAIN
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = read(err[0], chunk, sizeof chunk)) > 0;)
      got.append(chunk, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.line;
    ASSERT_GE(got.size(), filled);
    EXPECT_EQ(got.substr(filled), c.line);
  }
}

}  // namespace
}  // namespace e2e
