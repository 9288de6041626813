// SPDX-License-Identifier: MIT
#include "frame/program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "frame/report.hpp"

namespace bitmaptext {

namespace {

// Whether the input can seek is told by trying: a pipe or a terminal refuses, and has
// nothing to give back to.
void give_back(int in_fd, std::uint64_t unread) {
  // The count is cast to off_t before the minus sign, since negating the unsigned value would wrap
  // instead of giving a backward step. With 100 bytes unread at offset 4096, the next reader
  // starts at 3996. A refused seek is ignored.
  if (unread > 0) ::lseek(in_fd, -static_cast<off_t>(unread), SEEK_CUR);
}

// Returns the words of the first failure, or an empty string for success, which run_filter turns
// into status 0. A refused input returns before the conversion and the close, so out_fd is then
// still open.
std::string checked_run(conversion convert, int in_fd, int out_fd, const frame_options& options) {
  if (input_is_output(in_fd, out_fd)) return "input file is output file";
  io_options conversion_options = options.conversion;
  // Set on a copy because options is const, and it replaces any callback the caller put there. The
  // lambda refers to this call's arguments, so it must not be kept after the call returns.
  conversion_options.sized = [&](const conversion_size& size) {
    grow_pipe(in_fd, size.input, options.pipe_resize);
    grow_pipe(out_fd, size.output, options.pipe_resize);
  };
  const conversion_result result = convert(in_fd, out_fd, conversion_options);
  give_back(in_fd, result.unread);
  // The output is closed even after a failed conversion; the result of the close counts only when
  // the conversion succeeded.
  const failure closing = close_failure(out_fd, options);
  // The conversion's own failure came first, and is the one reported.
  return describe(result.ok() ? closing : result.failed);
}

}  // namespace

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

// A refused character as a person reads it: printable ones in quotes, a UTF-8 character as
// itself, white space by name, any other byte in hexadecimal.
std::string quoted(const failure& failed) {
  const std::string character(failed.character.data(), failed.character_length);
  // Unsigned, because a plain char may be negative from 0x80 up and would then index outside the
  // digits below. No character at all is shown as byte 0x00.
  const auto byte = static_cast<unsigned char>(character.empty() ? 0 : character[0]);
  if (character.size() > 1 || (byte > 0x20 && byte < 0x7F)) return "\"" + character + "\"";
  if (byte == ' ') return "a space";
  if (byte == '\t') return "a tab";
  if (byte == '\r') return "a carriage return";
  constexpr char digits[] = "0123456789ABCDEF";
  // The high half comes first: 0x1B gives 1, then B.
  return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0xF];
}

}  // namespace

std::string describe(const failure& failed) {
  using kind = failure::kind;
  const auto number = [](std::int64_t n) { return std::to_string(n); };
  // There is no default case, so a compiler can warn when a new kind has no words here. A value
  // outside the enumeration falls through to the last return.
  switch (failed.what) {
    case kind::none:
      return {};
    case kind::cannot_read:
      return std::string("cannot read standard input: ") + std::strerror(failed.error);
    case kind::cannot_write:
      return std::string("cannot write standard output: ") + std::strerror(failed.error);
    case kind::input_empty:
      return "input is empty: there is no header line";
    case kind::header_cut_short:
      return "input ends inside the header (" + number(failed.count) + " of 16 bytes)";
    case kind::body_cut_short:
      return "input ends inside the body (" + number(failed.count) + " of " + number(failed.of) +
             " rows)";
    case kind::too_few_numbers:
      return "header line holds " + number(failed.count) + " of 8 numbers";
    case kind::number_out_of_range:
      return "header number " + number(failed.count) + " is outside the signed 32-bit range";
    case kind::negative_row_count:
      return "row count " + number(failed.count) + " is negative";
    case kind::row_bytes_out_of_range:
      return "row bytes " + number(failed.count) + " is outside 0 to 65535";
    case kind::rows_cut_short:
      return "text ends after " + number(failed.count) + " of " + number(failed.of) + " row lines";
    case kind::number_unstorable:
      return "header number " + number(failed.count) + " is " + number(failed.of) +
             ", outside 0 to 65535";
    case kind::not_a_pixel:
      return quoted(failed) + " is neither \"#\" nor \".\"";
    case kind::row_too_long:
      return "the row is longer than its " + number(failed.of) + " pixels";
    case kind::header_goes_on:
      return "the header line goes on after its 8 numbers";
    case kind::conflict_marker:
      return "a merge conflict marker is left in the text";
    case kind::not_pictures:
      return "not wholly pictures";
    case kind::input_changed:
      return "input changed while it was packed";
  }
  return "unknown failure";
}

int run_filter(const char* name, conversion convert, int in_fd, int out_fd,
               const frame_options& options) {
  // Named first, so that anything reported during the conversion already carries this name.
  name_program(name);
  const std::string problem = checked_run(convert, in_fd, out_fd, options);
  if (problem.empty()) return 0;
  report(problem.c_str());
  return 1;
}

}  // namespace bitmaptext
