// SPDX-License-Identifier: MIT
#include "program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace bitmaptext {
namespace {

const char* current_name = "bitmaptext";

// A close that fails has lost output as surely as a write that fails. A descriptor that was
// never open fails with EBADF, and any write to it has been reported already.
std::string close_problem(int fd, const io_options& options) {
  const int closed = options.close_call ? options.close_call(fd) : ::close(fd);
  if (closed == 0 || errno == EBADF) return {};
  return write_failure(errno);
}

std::string checked_run(conversion convert, int in_fd, int out_fd, const io_options& options) {
  if (input_is_output(in_fd, out_fd)) return "input file is output file";
  const conversion_result result = convert(in_fd, out_fd, options);
  std::string problem = close_problem(out_fd, options);
  // The conversion's own failure came first, and is the one reported.
  return result.ok() ? problem : result.error;
}

}  // namespace

bool input_is_output(int in_fd, int out_fd) {
  struct stat in, out;
  if (::fstat(in_fd, &in) != 0 || ::fstat(out_fd, &out) != 0) return false;
  if (!S_ISREG(in.st_mode) || in.st_dev != out.st_dev || in.st_ino != out.st_ino) return false;
  const int flags = ::fcntl(out_fd, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) != 0) return false;
  const off_t written_at = ::lseek(out_fd, 0, SEEK_CUR);
  return written_at >= 0 && written_at < in.st_size;
}

const char* program_name() {
  return current_name;
}

int run_filter(const char* name, conversion convert, int in_fd, int out_fd,
               const io_options& options) {
  current_name = name;
  const std::string problem = checked_run(convert, in_fd, out_fd, options);
  if (problem.empty()) return 0;
  std::fprintf(stderr, "%s: %s\n", name, problem.c_str());
  return 1;
}

}  // namespace bitmaptext
