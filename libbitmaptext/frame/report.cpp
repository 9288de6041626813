// SPDX-License-Identifier: MIT
#include "frame/report.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "io/io.hpp"

namespace bitmaptext {
namespace {

const char* current_name = "bitmaptext";
int current_failure_status = 1;

}  // namespace

void name_program(const char* name, int failure_status) {
  current_name = name;
  current_failure_status = failure_status;
}

void report(const char* message) {
  // On the stack: this also reports memory that has run out. A message longer than the line
  // is cut, never split over two writes.
  char line[512];
  std::size_t length = 0;
  for (const char* part : {current_name, ": ", message}) {
    const std::size_t n = std::min(std::strlen(part), sizeof line - 1 - length);
    // The line is written by its length; it needs no terminating zero.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(line + length, part, n);
    length += n;
  }
  line[length++] = '\n';
  write_all(STDERR_FILENO, line, length);
}

void exit_memory_exhausted() {
  report("memory exhausted");
  ::_exit(current_failure_status);
}

}  // namespace bitmaptext
