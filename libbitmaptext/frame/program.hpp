// SPDX-License-Identifier: MIT
// What every program and verb does around its conversion: everything that belongs to the
// process rather than to a format. One ending serves the two filters and every verb of
// bitmaptext alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion.hpp"
#include "frame/outcome.hpp"
#include "frame/report.hpp"

namespace bitmaptext {

using conversion = conversion_result (*)(int in_fd, int out_fd, const io_options& options);

// fcntl(fd, F_SETPIPE_SZ, size), or a stand-in for tests; the new size, or -1 with errno.
using pipe_resize_function = int (*)(int fd, int size);

// What tests change about the frame; the defaults are the programs'.
struct frame_options {
  // In place of close(2) of the output, to make the close fail; null for the system's own.
  int (*close_call)(int fd) = nullptr;
  // In place of the call that grows pipes, to make it refuse; null for fcntl(2).
  pipe_resize_function pipe_resize = nullptr;
  // The conversion's own buffer sizes and writes.
  io_options conversion{};
};

// What a run reads and writes of the frame's.
struct run_streams {
  // False for a run that reads no input (help), or files of its own (merge): no input is
  // opened or checked.
  bool input = true;
  const char* file = nullptr;  // the input: null for in_fd, standard input
  // False for a run that writes files of its own (merge): standard output is left alone.
  bool output = true;
};

using run_function = std::function<outcome(int in_fd, int out_fd, const frame_options& options)>;

// Runs `run` as a program should, the one ending of every program and verb:
// - a named file is opened for reading, in place of in_fd;
// - input that is also its output is refused before anything is written;
// - a pipe at either end is grown when the run turns out to be large (told through
//   options.conversion.sized);
// - whatever the run read ahead and did not use is given back to a seekable input, on every
//   path, so that the next reader starts where this one stopped;
// - the output is closed and the close checked, since some file systems report a lost write
//   only there;
// - what failed goes to standard error, one line each: the run's failure first (a read, a
//   write, a filter's refusal), then a failed close, then the lines the run said.
// Returns the exit status. (Memory that runs out is the programs' operator new's to report,
// in memory_exhausted.cpp.)
int run_in_frame(const program& who, const run_streams& streams, int in_fd, int out_fd,
                 const run_function& run, const frame_options& options = {});

// A filter: `convert` from in_fd to out_fd in the frame, every failure said as
// "name: what went wrong", with status 1.
int run_filter(const char* name, conversion convert, int in_fd, int out_fd,
               const frame_options& options = {});

// Closes the output: a close that fails has lost output as surely as a write that fails. A
// descriptor that was never open fails with EBADF, and any write to it has been reported.
failure close_failure(int fd, const frame_options& options);

// True when in_fd and out_fd are one file (a regular file, or the same block device) and
// the input's offset lies before its end: writing could overwrite input not yet read, or
// make the input endless. The output's mode does not matter, appending included.
bool input_is_output(int in_fd, int out_fd);

// A pipe of the system's default 64 KiB is smaller than the conversions' buffers: writer and
// reader then wake each other every 64 KiB. A pipe that a conversion will send more through
// than it holds is grown to this size, which costs 256 pages of the user's pipe quota while
// the program runs. bitmap2txt | txt2bitmap on a 64 MiB picture took 1.22 and 1.21 times as
// long with pipes of 256 KiB and 512 KiB (wall medians of 25 pairs); the pipelines through
// cat were the same within the noise.
inline constexpr std::size_t grown_pipe_size = std::size_t{1} << 20;

// Grows fd to grown_pipe_size when it is a pipe smaller than that and `traffic` bytes would
// not fit in it as it is. Anything else is left as it is: a descriptor that is no pipe, a
// refusal (EPERM once the user's pipe quota is spent, EBUSY), a system without the call. A
// pipe is never made smaller.
void grow_pipe(int fd, std::uint64_t traffic, pipe_resize_function resize = nullptr);

}  // namespace bitmaptext
