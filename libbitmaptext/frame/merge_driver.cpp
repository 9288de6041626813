// SPDX-License-Identifier: MIT
#include "frame/merge_driver.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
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

outcome merge_verb(const verb_call& call, int, int, const frame_options& options) {
  const std::vector<const char*>& operands = call.operands;
  const merge_paths paths{operands[0], operands[1], operands[2]};
  const bool named = operands.size() == 4;
  const std::string name = named ? operands[3] : paths.ours;
  const std::string ours = named ? "ours:" + name : "ours";
  const std::string theirs = named ? "theirs:" + name : "theirs";
  const merge_run run = run_merge(paths, {ours, theirs}, options);
  outcome done;
  const auto say = [&](std::string words) {
    done.said.push_back({diagnostic::subject::none, {}, 0, 0, std::move(words)});
  };
  const auto number = [](std::uint64_t n) { return std::to_string(n); };
  if (run.what != merge_run::trouble::none) {
    const std::string why = std::string(run.file) + ": " + std::strerror(run.error);
    say(run.what == merge_run::trouble::cannot_write ? "cannot write " + why : why);
    done.status = exit_status::trouble;
    return done;
  }
  const merge_result& merged = run.merged;
  switch (merged.what) {
    case merge_result::outcome::merged:
      return done;
    case merge_result::outcome::conflicts:
      for (const picture_conflict& c : merged.conflicts) {
        std::string line = name;
        if (c.first_picture == c.last_picture) {
          line += ": picture " + number(c.first_picture);
        } else {
          line += ": pictures " + number(c.first_picture) + " to " + number(c.last_picture);
        }
        line += " (line " + number(c.line) + ")";
        line += c.first_picture == c.last_picture ? " has" : " have";
        line += " conflicting changes";
        say(line);
      }
      done.status = exit_status::refused;  // git's status for a conflict
      return done;
    case merge_result::outcome::not_pictures: {
      const char* side = merged.side == merge_side::ours     ? "ours"
                         : merged.side == merge_side::theirs ? "theirs"
                                                             : "the base";
      say(name + ": not merged, our bytes kept: " + side + " is " + where_pictures_end(merged.end));
      done.status = exit_status::refused;
      return done;
    }
    case merge_result::outcome::cannot_write:
      break;  // reported by run_merge as trouble
  }
  done.status = exit_status::trouble;
  return done;
}

}  // namespace bitmaptext
