// SPDX-License-Identifier: MIT
#include "frame/file_converter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/picture_files.hpp"
#include "frame/merge_driver.hpp"
#include "frame/report.hpp"

namespace bitmaptext {
namespace {

constexpr int converted = 0, not_pictures = 1, trouble = 2;

constexpr const char* usage =
    "usage: bitmaptext show [--rest=hex] [FILE], bitmaptext pack [FILE], or bitmaptext merge "
    "BASE OURS THEIRS [NAME]";

struct command {
  bool pack = false;
  bool rest_as_hex = false;
  const char* file = nullptr;  // null for standard input
};

// False for arguments that make no command.
bool parse(int argc, const char* const* argv, command& what) {
  if (argc < 2) return false;
  const std::string_view verb = argv[1];
  if (verb != "show" && verb != "pack") return false;
  what.pack = verb == "pack";
  bool options = true, named = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && !what.pack && argument == "--rest=hex") {
      what.rest_as_hex = true;
    } else if ((options && argument.size() > 1 && argument[0] == '-') || named) {
      return false;  // an option unknown here, or a second file
    } else {
      // "-" is standard input, unless it comes after "--".
      what.file = argument == "-" && options ? nullptr : argv[i];
      named = true;
    }
  }
  return true;
}

// The whole of a descriptor's input, or the errno of the read that failed.
int read_all(int fd, std::vector<char>& data) {
  struct stat status;
  // One byte more than the file holds, so that the read which finds its end needs no room.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    data.reserve(static_cast<std::size_t>(status.st_size) + 1);
  }
  constexpr std::size_t piece = std::size_t{1} << 16;
  for (;;) {
    const std::size_t have = data.size();
    data.resize(data.capacity() > have ? data.capacity() : have + piece);
    const read_result got = read_some(fd, data.data() + have, data.size() - have);
    data.resize(have + got.bytes);
    if (got.error != 0) return got.error;
    if (got.bytes == 0) return 0;
  }
}

std::string number(std::uint64_t n) {
  return std::to_string(n);
}

std::string where_pictures_end(const picture_end& end) {
  std::string why =
      "not a picture from byte " + number(end.offset) + ": picture " + number(end.picture);
  if (end.announced == 0) {
    return why + " is cut short inside its header (" + number(end.remaining) + " of 16 bytes)";
  }
  return why + " announces " + number(end.announced) + " bytes, " + number(end.remaining) +
         " remain";
}

std::string why_refused(const packed_pictures& refused) {
  std::string why = "line " + number(refused.line) + ": " + describe(refused.failed);
  if (refused.previous_line == 0) return why;
  if (refused.failed.what == failure::kind::rows_cut_short) {
    return why + " of the picture on line " + number(refused.previous_line);
  }
  return why + " (after the " + number(refused.previous_rows) +
         " row lines of the picture on line " + number(refused.previous_line) + ")";
}

// Runs the command on the input held whole; the status, and the diagnostic in `problem`.
int convert(const command& what, const std::vector<char>& input, int out_fd,
            const frame_options& options, std::string& problem) {
  const std::size_t asked = options.conversion.write;
  int status = converted;
  failure failed;
  if (what.pack) {
    output_stream out(out_fd, pack_output_size(asked), options.conversion.write_call);
    const packed_pictures packed = pack_pictures(input.data(), input.size(), out);
    if (packed.failed.what != failure::kind::cannot_write && packed.failed) {
      problem = why_refused(packed);
      return not_pictures;
    }
    failed = out.flush() ? packed.failed : failure::write(out.error());
  } else {
    output_stream out(out_fd, show_output_size(asked), options.conversion.write_call);
    const auto* file = reinterpret_cast<const std::uint8_t*>(input.data());
    const shown_pictures shown = show_pictures(file, input.size(), out);
    if (!shown.whole) {
      const std::string words = where_pictures_end(shown.end);
      if (what.rest_as_hex) {
        out.write(words.data(), words.size());
        out.put('\n');
        // The offset lies within the input, so it fits a size_t.
        const auto at = static_cast<std::size_t>(shown.end.offset);
        show_hex(file + at, input.size() - at, at, out);
      } else {
        problem = words;
        status = not_pictures;
      }
    }
    if (!out.flush()) failed = failure::write(out.error());
  }
  if (const failure closing = close_failure(out_fd, options); !failed) failed = closing;
  if (failed) {
    problem = describe(failed);
    return trouble;
  }
  return status;
}

// bitmaptext merge [--] BASE OURS THEIRS [NAME], as git's merge driver: the operands are
// taken as they are, since NAME is a path in the repository, which may start with a dash.
// All the words of the merge's diagnostics and conflict markers are here.
int merge(int argc, const char* const* argv, const frame_options& options) {
  int first = 2;
  if (first < argc && std::string_view(argv[first]) == "--") ++first;
  if (argc - first != 3 && argc - first != 4) {
    report(usage);
    return trouble;
  }
  const merge_paths paths{argv[first], argv[first + 1], argv[first + 2]};
  const std::string name = argc - first == 4 ? argv[first + 3] : paths.ours;
  const std::string ours = argc - first == 4 ? "ours:" + name : "ours";
  const std::string theirs = argc - first == 4 ? "theirs:" + name : "theirs";
  const merge_run run = run_merge(paths, {ours, theirs}, options);
  if (run.what != merge_run::trouble::none) {
    const std::string why = std::string(run.file) + ": " + std::strerror(run.error);
    report((run.what == merge_run::trouble::cannot_write ? "cannot write " + why : why).c_str());
    return trouble;
  }
  const merge_result& merged = run.merged;
  switch (merged.what) {
    case merge_result::outcome::merged:
      return converted;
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
        report(line.c_str());
      }
      return not_pictures;  // git's status for a conflict
    case merge_result::outcome::not_pictures: {
      const char* side = merged.side == merge_side::ours     ? "ours"
                         : merged.side == merge_side::theirs ? "theirs"
                                                             : "the base";
      report(
          (name + ": not merged, our bytes kept: " + side + " is " + where_pictures_end(merged.end))
              .c_str());
      return not_pictures;
    }
    case merge_result::outcome::cannot_write:
      break;  // reported by run_merge as trouble
  }
  return trouble;
}

}  // namespace

int run_file_converter(int argc, const char* const* argv, int in_fd, int out_fd,
                       const frame_options& options) {
  name_program("bitmaptext", trouble);
  command what;
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    const std::string line = std::string(usage) + "\n";
    return write_all(out_fd, line.data(), line.size()) == 0 ? converted : trouble;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "merge") return merge(argc, argv, options);
  if (!parse(argc, argv, what)) {
    report(usage);
    return trouble;
  }
  const std::string name = what.file ? what.file : "standard input";
  int fd = in_fd;
  if (what.file != nullptr) {
    fd = ::open(what.file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      report((name + ": " + std::strerror(errno)).c_str());
      return trouble;
    }
  }
  std::vector<char> input;
  const int error = read_all(fd, input);
  if (fd != in_fd) ::close(fd);
  if (error != 0) {
    report((name + ": " + std::strerror(error)).c_str());
    return trouble;
  }
  std::string problem;
  const int status = convert(what, input, out_fd, options, problem);
  if (!problem.empty()) {
    report((status == trouble ? problem : name + ": " + problem).c_str());
  }
  return status;
}

}  // namespace bitmaptext
