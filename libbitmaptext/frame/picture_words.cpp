// SPDX-License-Identifier: MIT
#include "frame/picture_words.hpp"

#include <string>

#include "frame/report.hpp"

namespace bitmaptext {
namespace {

std::string number(std::uint64_t n) {
  return std::to_string(n);
}

// Why a text was refused, and where that follows from: a line added to or lost from a
// picture shows first at the line after it.
std::string why_refused(const file_failure& refused) {
  std::string why = describe(refused.failed);
  using kind = failure::kind;
  switch (refused.failed.what) {
    case kind::rows_cut_short:
      return why + " of the picture on line " + number(refused.previous_line);
    // The strict rules are about the line alone.
    case kind::not_a_pixel:
    case kind::row_too_long:
    case kind::header_goes_on:
    case kind::conflict_marker:
      return why;
    default:
      break;
  }
  if (refused.previous_line == 0) return why;
  return why + " (after the " + number(refused.previous_rows) +
         " row lines of the picture on line " + number(refused.previous_line) + ")";
}

}  // namespace

outcome picture_file_outcome(const file_failure& failed) {
  using kind = failure::kind;
  outcome done;
  switch (failed.failed.what) {
    case kind::none:
      return done;
    case kind::cannot_read:
    case kind::cannot_write:
    case kind::input_changed:
    case kind::input_is_output:
      done.failed = failed.failed;
      return done;
    default:
      break;
  }
  // A refused text is told at its line and column; a file that stops being pictures, by the
  // byte where it does.
  if (failed.failed.what != kind::not_pictures) {
    done.said.push_back(
        {diagnostic::subject::input, {}, failed.line, failed.failed.column, why_refused(failed)});
    done.status = failed.failed.what == kind::conflict_marker ? exit_status::conflict_markers
                                                              : exit_status::refused;
    return done;
  }
  done.said.push_back({diagnostic::subject::input, {}, 0, 0, where_pictures_end(failed.end)});
  done.status = exit_status::refused;
  return done;
}

}  // namespace bitmaptext
