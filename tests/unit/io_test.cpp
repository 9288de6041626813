// SPDX-License-Identifier: MIT
// Reads and writes go on through signals that interrupt them and through short writes.
#include "io/io.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace bitmaptext {
namespace {

std::atomic<int> alarms{0};

// Helper threads leave the timer's signal to the thread under test.
void block_alarm_in_this_thread() {
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
}

// A timer that keeps interrupting blocked calls, since its handler is installed without
// SA_RESTART.
class interrupting_timer {
 public:
  interrupting_timer() {
    struct sigaction action = {};
    action.sa_handler = [](int) { alarms.fetch_add(1); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_);
    const itimerval every_ms = {{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_ms, nullptr);
  }
  ~interrupting_timer() {
    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }

 private:
  struct sigaction previous_ = {};
};

TEST(Io, WriteAllSurvivesInterruptionsAndShortWrites) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string data(8 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
  std::string received;
  std::thread reader([&] {
    block_alarm_in_this_thread();
    char chunk[4096];
    ssize_t n;
    // A slow reader keeps the pipe full, so the writer blocks and is interrupted mid-write.
    while ((n = read(fds[0], chunk, sizeof chunk)) != 0) {
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
      if (received.size() % (1 << 16) < 4096)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  int error;
  {
    interrupting_timer timer;
    alarms = 0;
    error = write_all(fds[1], data.data(), data.size());
  }
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(error, 0);
  EXPECT_GT(alarms.load(), 0);
  EXPECT_TRUE(received == data);
}

TEST(Io, ReadSomeWaitsThroughInterruptions) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    block_alarm_in_this_thread();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(fds[1], "late", 4), 4);
  });
  char buffer[16];
  read_result got{};
  {
    interrupting_timer timer;
    alarms = 0;
    got = read_some(fds[0], buffer, sizeof buffer);
  }
  writer.join();
  close(fds[0]);
  close(fds[1]);
  EXPECT_GT(alarms.load(), 0);
  ASSERT_EQ(got.error, 0);
  ASSERT_EQ(got.bytes, 4U);
  EXPECT_EQ(std::string(buffer, 4), "late");
}

}  // namespace
}  // namespace bitmaptext
