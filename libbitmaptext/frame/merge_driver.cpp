// SPDX-License-Identifier: MIT
#include "frame/merge_driver.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace bitmaptext {
namespace {

// The whole file, or the errno of what failed; its permissions in `mode`.
int read_file(const char* path, std::vector<std::uint8_t>& data, mode_t& mode) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  mode = status.st_mode & 07777;
  // A file is read at its size, and one byte more to find its end; a pipe a piece at a time,
  // so that no read's spare room is cleared twice.
  constexpr std::size_t piece = std::size_t{1} << 16;
  std::size_t want = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) + 1 : piece;
  for (;;) {
    const std::size_t have = data.size();
    data.resize(have + want);
    want = piece;
    const read_result got = read_some(fd, data.data() + have, data.size() - have);
    data.resize(have + got.bytes);
    if (got.error != 0 || got.bytes == 0) {
      ::close(fd);
      return got.error;
    }
  }
}

merge_run trouble_with(merge_run::trouble what, const char* file, int error) {
  merge_run run;
  run.what = what;
  run.file = file;
  run.error = error;
  return run;
}

}  // namespace

merge_run run_merge(const merge_paths& paths, const merge_labels& labels,
                    const frame_options& options) {
  merge_run run;
  const std::array<const char*, 3> names{paths.base, paths.ours, paths.theirs};
  std::array<std::vector<std::uint8_t>, 3> files;
  std::array<mode_t, 3> modes{};
  for (std::size_t s = 0; s < 3; ++s) {
    if (const int error = read_file(names[s], files[s], modes[s])) {
      return trouble_with(merge_run::trouble::cannot_read, names[s], error);
    }
  }
  // The result is written beside ours, and renamed over it once it is complete.
  const std::string ours = paths.ours;
  std::string scratch = ours.substr(0, ours.rfind('/') + 1) + ".bitmaptext-merge-XXXXXX";
  const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return trouble_with(merge_run::trouble::cannot_write, paths.ours, errno);
  const auto fail = [&](int error) {
    ::unlink(scratch.c_str());
    return trouble_with(merge_run::trouble::cannot_write, paths.ours, error);
  };
  if (::fchmod(fd, modes[1]) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  const auto input = [&](std::size_t s) { return merge_input{files[s].data(), files[s].size()}; };
  run.merged = merge_picture_files(input(0), input(1), input(2), labels, fd, options.conversion);
  const failure closed = close_failure(fd, options);
  switch (run.merged.what) {
    case merge_result::outcome::not_pictures:
      ::unlink(scratch.c_str());
      return run;
    case merge_result::outcome::cannot_write:
      return fail(run.merged.failed.error);
    case merge_result::outcome::merged:
    case merge_result::outcome::conflicts:
      break;
  }
  if (closed) return fail(closed.error);
  if (::rename(scratch.c_str(), paths.ours) != 0) return fail(errno);
  return run;
}

}  // namespace bitmaptext
