// SPDX-License-Identifier: MIT
#include "frame/merge_driver.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/font_merge.hpp"
#include "frame/c_source_words.hpp"  // option_refused
#include "io/whole_input.hpp"

namespace bitmaptext {
namespace {

// The longest conflict markers: git's own limit is far below.
constexpr std::size_t most_marker_size = 1000;

// A file to read whole: ours must be a regular file, since the result replaces it, and is
// not opened otherwise (a FIFO would wait for a writer, a device may do anything on opening).
// Its descriptor and permissions, or the errno of what failed.
struct opened_file {
  int fd = -1;
  mode_t mode = 0;
  int error = 0;
  // Set without an errno, so error stays 0 and the caller must look at this before fd.
  bool not_regular = false;
};

// Whether a file may be ours; a folder is said as the system says it.
bool may_be_replaced(const struct stat& status, opened_file& file) {
  if (S_ISREG(status.st_mode)) return true;
  if (S_ISDIR(status.st_mode)) {
    // EISDIR gets the system's own words through strerror; the other kinds of file take the flag,
    // which merge_verb words itself.
    file.error = EISDIR;
  } else {
    file.not_regular = true;
  }
  return false;
}

opened_file open_to_read(const char* path, bool replaced) {
  opened_file file;
  struct stat status;
  if (replaced) {
    if (::stat(path, &status) != 0) {
      file.error = errno;
      return file;
    }
    if (!may_be_replaced(status, file)) return file;
  }
  // The path may have become a FIFO since stat: O_NONBLOCK keeps open from waiting for a writer,
  // and the fstat below then turns it away. Base and theirs are opened without it, so either may
  // be a FIFO that has to be waited for.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | (replaced ? O_NONBLOCK : 0));
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  // What was opened, which may not be what was looked at.
  if (::fstat(fd, &status) != 0) {
    // Saved before close, which may set errno itself.
    file.error = errno;
    ::close(fd);
    return file;
  }
  if (replaced && !may_be_replaced(status, file)) {
    ::close(fd);
    return file;
  }
  file.fd = fd;
  // Drops the file type and keeps the permission bits with setuid, setgid and sticky: 0100644
  // becomes 0644. run_merge gives the mode of ours to the file that replaces it.
  file.mode = status.st_mode & 07777;
  return file;
}

merge_run trouble_with(merge_run::trouble what, const char* file, int error) {
  merge_run run;
  run.what = what;
  run.file = file;
  run.error = error;
  return run;
}

// The sides are numbered as in run_merge's arrays: 0 the base, 1 ours, 2 theirs.
std::string side_name(std::size_t side) {
  return side == 1 ? "ours" : side == 2 ? "theirs" : "the base";
}

// Whatever is neither BDF nor PSF1 is called PSF2, so a caller must not pass font_kind::none;
// run_merge tests for it first.
std::string side_and_kind(std::size_t side, font_kind kind) {
  const char* font = kind == font_kind::bdf    ? " is a BDF font"
                     : kind == font_kind::psf1 ? " is a PSF1 font"
                                               : " is a PSF2 font";
  return side_name(side) + font;
}

}  // namespace

// Reads the three files whole, chooses between a merge of fonts and one of pictures, and writes
// the result to a scratch file that is renamed over ours at the end. Ours is unchanged until that
// rename, so every earlier return leaves it as it was. The caller learns the end from one of three
// places: what and error for trouble, kept for fonts that were not merged, merged for the rest. A
// merge with conflicts is also a result that replaces ours.
merge_run run_merge(const merge_paths& paths, const merge_labels& labels,
                    const frame_options& options, conflict_style style) {
  merge_run run;
  const std::array<const char*, 3> names{paths.base, paths.ours, paths.theirs};
  std::array<std::unique_ptr<whole_input>, 3> files;
  std::array<mode_t, 3> modes{};
  for (std::size_t s = 0; s < 3; ++s) {
    const opened_file file = open_to_read(names[s], s == 1);
    // Comes before the test of fd, which is also -1 here but would report an errno of 0.
    if (file.not_regular) return trouble_with(merge_run::trouble::not_regular, names[s], 0);
    if (file.fd < 0) return trouble_with(merge_run::trouble::cannot_read, names[s], file.error);
    modes[s] = file.mode;
    // The buffers must outlive the merge, since the merge_input values made below only point into
    // them; the descriptor is needed just for read_all and is closed straight after.
    files[s] = std::make_unique<whole_input>(file.fd, options.conversion.read_call, nullptr);
    const int read_error = files[s]->read_all();
    ::close(file.fd);
    if (read_error != 0) return trouble_with(merge_run::trouble::cannot_read, names[s], read_error);
  }
  // A font, read as pictures, would be merged byte by byte wrongly: three fonts of one kind
  // are merged glyph by glyph, and a font beside anything else keeps ours. A file that starts
  // as a font but is none is merged as any other.
  std::array<font_kind, 3> kinds{};
  const auto input = [&](std::size_t s) {
    return merge_input{reinterpret_cast<const std::uint8_t*>(files[s]->data()), files[s]->size()};
  };
  std::optional<std::size_t> font_side;
  // Ours comes first so that, whenever it is a font, it is the side named first in a message about
  // unlike kinds; the base comes last.
  for (const std::size_t s : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
    const merge_input side = input(s);
    const font_kind kind = font_of_file(side.bytes, side.size);
    std::string glyphs;
    std::uint64_t width = 0;
    if (kind != font_kind::none && !font_pictures(kind, side.bytes, side.size, glyphs, width)) {
      kinds[s] = kind;
      if (!font_side) font_side = s;
    }
  }
  std::optional<font_merge_result> font;
  if (font_side) {
    for (const std::size_t s : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
      // The first side unlike the font's ends the merge: with ours BDF and theirs PSF2, kept reads
      // "ours is a BDF font and theirs is a PSF2 font". If the base alone is a font, ours is met
      // first and is the side named as not a font.
      if (kinds[s] == kinds[*font_side]) continue;
      run.kept = side_and_kind(*font_side, kinds[*font_side]) + " and " +
                 (kinds[s] == font_kind::none ? side_name(s) + " is not a font"
                                              : side_and_kind(s, kinds[s]));
      return run;
    }
    font = merge_fonts(kinds[*font_side], input(0), input(1), input(2), labels, style);
    if (font->what == font_merge_result::outcome::refused) {
      run.kept = font->words;
      return run;
    }
  }
  // A link to ours stays a link: the file it leads to is the one replaced.
  std::string ours = paths.ours;
  struct stat link;
  if (::lstat(paths.ours, &link) == 0 && S_ISLNK(link.st_mode)) {
    char* const target = ::realpath(paths.ours, nullptr);
    if (target == nullptr) return trouble_with(merge_run::trouble::cannot_read, paths.ours, errno);
    ours = target;
    std::free(target);  // realpath gives memory of malloc
  }
  // The result is written beside ours, and renamed over it once it is complete.
  std::string scratch = ours.substr(0, ours.rfind('/') + 1) + ".bitmaptext-merge-XXXXXX";
  // mkostemp writes the name it chose over the X's in scratch, so unlink and rename below use the
  // real name.
  const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return trouble_with(merge_run::trouble::cannot_write, paths.ours, errno);
  const auto fail = [&](int error) {
    ::unlink(scratch.c_str());
    return trouble_with(merge_run::trouble::cannot_write, paths.ours, error);
  };
  // mkostemp creates the file for its owner alone, so the permissions of ours are put on it before
  // it takes the place of ours.
  if (::fchmod(fd, modes[1]) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  if (font) {
    // The buffer is one more than the result's size, so that an empty result still has 1 byte, and
    // is at most 65536.
    output_stream out(fd, std::min<std::size_t>(font->bytes.size() + 1, std::size_t{1} << 16),
                      options.conversion.write_call);
    out.write(font->bytes.data(), font->bytes.size());
    run.merged.what = font->what == font_merge_result::outcome::conflicts
                          ? merge_result::outcome::conflicts
                          : merge_result::outcome::merged;
    run.font_conflicts = std::move(font->conflicts);
    // A failed write overrides merged or conflicts, so that the switch below removes the partial
    // file and does not rename it over ours.
    if (!out.flush()) {
      run.merged.what = merge_result::outcome::cannot_write;
      run.merged.failed = failure::write(out.error());
    }
  } else {
    run.merged =
        merge_picture_files(input(0), input(1), input(2), labels, fd, options.conversion, style);
  }
  // Closed before the result is judged, so that the descriptor is released whatever the merge came
  // to, and an error that shows only on closing still stops the rename.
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
  // errno is read as the argument, before fail calls unlink, which could change it.
  if (::rename(scratch.c_str(), ours.c_str()) != 0) return fail(errno);
  return run;
}

// The files are opened by path, so the two descriptors go unused. The verbs table allows 3 or 4
// operands, so operands[2] is there, and operands[3] is there exactly when named is true.
outcome merge_verb(const verb_call& call, int, int, const frame_options& options) {
  const std::vector<const char*>& operands = call.operands;
  const merge_paths paths{operands[0], operands[1], operands[2]};
  const bool named = operands.size() == 4;
  const std::string name = named ? operands[3] : paths.ours;
  const std::string ours = named ? "ours:" + name : "ours";
  const std::string theirs = named ? "theirs:" + name : "theirs";
  const std::string base = named ? "base:" + name : "base";
  merge_labels labels{ours, theirs, base};
  conflict_style style = conflict_style::merge;
  if (const std::optional<std::string_view> given = call.option("--conflict-style=")) {
    if (*given == "diff3") {
      style = conflict_style::diff3;
    } else if (*given == "zdiff3") {
      style = conflict_style::zdiff3;
    } else if (!given->empty() && *given != "merge") {
      return option_refused("--conflict-style=" + std::string(*given) +
                            " is not merge, diff3 or zdiff3");
    }
  }
  if (const std::optional<std::string_view> size = call.option("--marker-size=")) {
    const char* const end = size->data() + size->size();
    // from_chars must use up the text: "7x" stops at x and is refused, as are an empty text, which
    // gives an error, and the values 0 and 1001.
    const auto [stop, error] = std::from_chars(size->data(), end, labels.marker_size);
    if (error != std::errc() || stop != end || labels.marker_size == 0 ||
        labels.marker_size > most_marker_size) {
      return option_refused("--marker-size=" + std::string(*size) + " is not a number from 1 to " +
                            std::to_string(most_marker_size));
    }
  }
  const merge_run run = run_merge(paths, labels, options, style);
  outcome done;
  const auto say = [&](std::string words) {
    done.said.push_back({diagnostic::subject::none, {}, 0, 0, std::move(words)});
  };
  const auto number = [](std::uint64_t n) { return std::to_string(n); };
  if (run.what == merge_run::trouble::not_regular) {
    say(std::string(run.file) + ": not a regular file, which the merge would replace");
    done.status = exit_status::trouble;
    return done;
  }
  if (run.what != merge_run::trouble::none) {
    const std::string why = std::string(run.file) + ": " + std::strerror(run.error);
    say(run.what == merge_run::trouble::cannot_write ? "cannot write " + why : why);
    done.status = exit_status::trouble;
    return done;
  }
  if (!run.kept.empty()) {
    say(name + ": not merged, our bytes kept: " + run.kept);
    done.status = exit_status::refused;
    return done;
  }
  const merge_result& merged = run.merged;
  switch (merged.what) {
    case merge_result::outcome::merged:
      return done;
    case merge_result::outcome::conflicts:
      // At most one of the two loops has conflicts to tell: run_merge fills font_conflicts for
      // fonts, and merge_picture_files gives those of pictures.
      for (const font_conflict& c : run.font_conflicts) {
        std::string line = name;
        // A first_glyph of 0 marks a conflict in the font's own lines and not in a glyph. It is
        // tested before first and last are compared, where 0 and 0 would read as "glyph 0".
        if (c.first_glyph == 0) {
          line += ": the font's own lines (line " + number(c.line) + ") have";
        } else if (c.first_glyph == c.last_glyph) {
          line += ": glyph " + number(c.first_glyph) + " (line " + number(c.line) +
                  (c.named.empty() ? "" : ", " + std::string(c.named)) + ") has";
        } else {
          line += ": glyphs " + number(c.first_glyph) + " to " + number(c.last_glyph) + " (line " +
                  number(c.line) + ") have";
        }
        say(line + " conflicting changes");
      }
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
