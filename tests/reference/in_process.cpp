// SPDX-License-Identifier: MIT
#include "in_process.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "conversion/picture_files.hpp"
#include "frame/file_converter.hpp"
#include "frame/program.hpp"
#include "memory_file.hpp"

namespace reference {
namespace {

// Both single-stream conversions go through here: the input is copied into a memory file, the
// conversion runs on the two descriptors, and the output is read back whatever the result, so a
// failed run still shows the bytes it wrote before stopping.
template <class Conversion>
run_outcome run(Conversion conversion, std::string_view input,
                const bitmaptext::io_options& options) {
  memory_file in(input), out("");
  const bitmaptext::conversion_result result = conversion(in.fd(), out.fd(), options);
  return {{out.contents(), result.ok()}, bitmaptext::describe(result.failed)};
}

// What failing_write may still let through, and the errno it then gives. They are at namespace
// scope because a function with write's signature has no other place to carry them, so two failing
// outputs cannot run side by side.
std::size_t output_budget = 0;
int output_error = 0;

ssize_t failing_write(int fd, const void* data, std::size_t n) {
  if (output_budget == 0) {
    errno = output_error;
    return -1;
  }
  // With a budget of 5, a write of 8 bytes is cut to 5 and returns 5; the next call finds 0 left
  // and fails. Only bytes really written are charged, so an error from write itself costs nothing.
  const ssize_t written = ::write(fd, data, std::min(n, output_budget));
  if (written > 0) output_budget -= static_cast<std::size_t>(written);
  return written;
}

std::size_t input_budget = 0;
int input_error = 0;

ssize_t failing_read(int fd, void* data, std::size_t n) {
  // The budget is tested before reading, so input that runs out exactly at the limit gives the
  // error where end of file would otherwise be seen.
  if (input_budget == 0) {
    errno = input_error;
    return -1;
  }
  const ssize_t got = ::read(fd, data, std::min(n, input_budget));
  if (got > 0) input_budget -= static_cast<std::size_t>(got);
  return got;
}

}  // namespace

run_outcome decode_in_process(std::string_view stream, const bitmaptext::io_options& options) {
  return run(bitmaptext::decode_bitmap, stream, options);
}

run_outcome encode_in_process(std::string_view text, const bitmaptext::io_options& options) {
  return run(bitmaptext::encode_text, text, options);
}

namespace {

// A whole-file conversion from one memory file into another.
template <class Conversion>
run_outcome run_whole_file(std::string_view input, Conversion conversion) {
  memory_file in(input), out("");
  const bitmaptext::file_failure failed = conversion(in.fd(), out.fd());
  // Only a failed write is put into words; for other failures the error stays empty and ok alone
  // tells of them.
  const bool wrote = failed.failed.what != bitmaptext::failure::kind::cannot_write;
  return {{out.contents(), !failed}, wrote ? "" : bitmaptext::describe(failed.failed)};
}

}  // namespace

run_outcome show_pictures_in_process(std::string_view file, const bitmaptext::io_options& options) {
  return run_whole_file(file, [&](int in, int out) {
    return bitmaptext::show_file(in, out, {false, options});
  });
}

run_outcome pack_pictures_in_process(std::string_view text, const bitmaptext::io_options& options) {
  return run_whole_file(text, [&](int in, int out) {
    return bitmaptext::pack_file(in, out, {{}, options});
  });
}

namespace {

// Standard error belongs to the whole process, so it is pointed at a memory file for the length of
// the call and then put back from the saved duplicate. Nothing else should write to it meanwhile.
// This replaces a close_call set by the caller.
converted run_converter_on(std::vector<const char*> args, int in_fd,
                           bitmaptext::frame_options options) {
  memory_file out, err;
  options.close_call = [](int) { return 0; };  // the memory file is read back afterwards
  args.insert(args.begin(), "bitmaptext");
  const int saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(err.fd(), STDERR_FILENO);
  const int status = bitmaptext::run_file_converter(static_cast<int>(args.size()), args.data(),
                                                    in_fd, out.fd(), options);
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  return {out.contents(), err.contents(), status};
}

}  // namespace

converted run_file_converter(std::vector<const char*> args, std::string_view input,
                             bitmaptext::frame_options options) {
  memory_file in(input);
  return run_converter_on(std::move(args), in.fd(), std::move(options));
}

converted run_file_converter_from_pipe(std::vector<const char*> args, std::string_view input,
                                       bitmaptext::frame_options options) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  // The writer goes on beside the converter, which may stop reading early.
  std::signal(SIGPIPE, SIG_IGN);
  // The text may be larger than the pipe holds, so writing it all before reading starts could
  // block for good. Closing the write end is what gives the reader its end of file.
  std::thread writer([&] {
    bitmaptext::write_all(fds[1], input.data(), input.size());
    ::close(fds[1]);
  });
  converted run = run_converter_on(std::move(args), fds[0], std::move(options));
  ::close(fds[0]);
  // The read end has to be closed before this join: if the converter stopped early, a writer
  // blocked on a full pipe is released only by the write failing.
  writer.join();
  return run;
}

run_outcome pack_pictures_from_pipe(std::string_view text, bool strict,
                                    const bitmaptext::io_options& options) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  // The writer goes on beside the packer, which may stop reading early.
  std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    bitmaptext::write_all(fds[1], text.data(), text.size());
    ::close(fds[1]);
  });
  memory_file out("");
  const bitmaptext::file_failure failed =
      bitmaptext::pack_file(fds[0], out.fd(), {{strict}, options});
  ::close(fds[0]);
  writer.join();
  const bool wrote = failed.failed.what != bitmaptext::failure::kind::cannot_write;
  return {{out.contents(), !failed}, wrote ? "" : bitmaptext::describe(failed.failed)};
}

bitmaptext::io_options failing_output(bitmaptext::io_options options, std::size_t after,
                                      int error) {
  // The options returned refer to the shared budget, so a later call also resets it for options
  // made earlier, and a second conversion goes on with what the first left.
  output_budget = after;
  output_error = error;
  options.write_call = failing_write;
  return options;
}

bitmaptext::io_options failing_input(bitmaptext::io_options options, std::size_t after, int error) {
  input_budget = after;
  input_error = error;
  options.read_call = failing_read;
  return options;
}

std::size_t decoded_size_bound(std::string_view stream) {
  if (stream.size() < 16) return 0;
  auto word = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(stream[2 * i]) << 8 |
                                    static_cast<unsigned char>(stream[2 * i + 1]));
  };
  // The 48 is the longest header line: eight numbers of up to 5 digits, 7 spaces and a newline.
  // Each row is one character a bit and a newline, so 16 rows of 1 byte give 48 + 16 * 9 = 192.
  return 48 + word(1) * (8 * word(2) + 1);
}

std::size_t encoded_size_bound(std::string_view text) {
  const std::string first(text.substr(0, text.find('\n')));
  long values[8] = {};
  const char* p = first.c_str();
  for (long& value : values) {
    char* end = nullptr;
    value = std::strtol(p, &end, 10);
    // Where no number can be read, the remaining values stay 0, so a short or malformed header
    // line ends in the bound of 16 below.
    if (end == p) break;
    p = end;
  }
  if (values[1] <= 0 || values[2] <= 0) return 16;
  return 16 + static_cast<std::size_t>(values[1]) * static_cast<std::size_t>(values[2]);
}

}  // namespace reference
