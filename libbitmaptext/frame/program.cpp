// SPDX-License-Identifier: MIT
#include "frame/program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace bitmaptext {

failure close_failure(int fd, const frame_options& options) {
  const int closed = options.close_call ? options.close_call(fd) : ::close(fd);
  // EBADF counts as success, so a run that had nothing to write to a closed output does not fail
  // here.
  if (closed == 0 || errno == EBADF) return {};
  return failure::write(errno);
}

bool input_is_output(int in_fd, int out_fd) {
  struct stat in, out;
  if (::fstat(in_fd, &in) != 0 || ::fstat(out_fd, &out) != 0) return false;
  // Moving by zero only asks for the offset. A pipe has none and fails, so it is never taken for
  // its own output.
  const off_t read_at = ::lseek(in_fd, 0, SEEK_CUR);
  if (read_at < 0) return false;
  if (S_ISREG(in.st_mode)) {
    // Device and inode together identify a file, whatever path or descriptor led to it. In a
    // 100-byte file, offset 40 is refused, but offset 100 passes because nothing is left to read;
    // an empty file passes too.
    return S_ISREG(out.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino &&
           read_at < in.st_size;
  }
  // Two nodes can name one block device; its size is where its end can be sought.
  if (!S_ISBLK(in.st_mode) || !S_ISBLK(out.st_mode) || in.st_rdev != out.st_rdev) return false;
  // This moves the real offset, so it has to be put back before the conversion reads. A failed
  // seek gives -1, which makes the comparison below false.
  const off_t size = ::lseek(in_fd, 0, SEEK_END);
  ::lseek(in_fd, read_at, SEEK_SET);
  return read_at < size;
}

void grow_pipe(int fd, std::uint64_t traffic, pipe_resize_function resize) {
#if defined(F_GETPIPE_SZ) && defined(F_SETPIPE_SZ)
  const int size = ::fcntl(fd, F_GETPIPE_SZ);  // fails on anything but a pipe
  if (size < 0 || static_cast<std::size_t>(size) >= grown_pipe_size) return;
  // Traffic that just fits needs no growth: a pipe of 65536 bytes stays as it is for 65536 bytes
  // and is grown for 65537.
  if (traffic <= static_cast<std::uint64_t>(size)) return;
  constexpr int wanted = static_cast<int>(grown_pipe_size);
  if (resize) {
    resize(fd, wanted);
  } else {
    ::fcntl(fd, F_SETPIPE_SZ, wanted);
  }
#else
  (void)fd, (void)traffic, (void)resize;
#endif
}

namespace {

// A named file, opened for reading. Where standard output is closed, the file would take its
// number and be taken for the output: it is moved above it, and the output stays closed.
int open_input(const char* file, int out_fd) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd != out_fd || fd < 0) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, out_fd + 1);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

}  // namespace

int run_in_frame(const program& who, const run_streams& streams, int in_fd, int out_fd,
                 const run_function& run, const frame_options& options) {
  name_program(who.name, who.trouble);
  const char* file = streams.input ? streams.file : nullptr;
  int fd = in_fd;
  if (file != nullptr && (fd = open_input(file, out_fd)) < 0) {
    outcome unopened;
    unopened.failed = failure::read(errno);
    return say(who, file, unopened, {});
  }
  outcome done;
  if (streams.input && streams.output && input_is_output(fd, out_fd)) {
    done.failed = {failure::kind::input_is_output};
  } else {
    frame_options run_options = options;
    run_options.conversion.sized = [&](const conversion_size& size) {
      grow_pipe(fd, size.input, options.pipe_resize);
      grow_pipe(out_fd, size.output, options.pipe_resize);
    };
    done = run(fd, out_fd, run_options);
    // Whether the input can seek is told by trying: a pipe or a terminal refuses, and has
    // nothing to give back to.
    if (done.unread > 0) ::lseek(fd, -static_cast<off_t>(done.unread), SEEK_CUR);
  }
  if (fd != in_fd) ::close(fd);
  const failure closing = streams.output ? close_failure(out_fd, options) : failure{};
  return say(who, file, done, closing);
}

int run_filter(const char* name, conversion convert, int in_fd, int out_fd,
               const frame_options& options) {
  return run_in_frame(
      {name}, {}, in_fd, out_fd,
      [convert](int in, int out, const frame_options& run_options) {
        const conversion_result result = convert(in, out, run_options.conversion);
        return outcome{result.failed, {}, exit_status::converted, result.unread};
      },
      options);
}

}  // namespace bitmaptext
