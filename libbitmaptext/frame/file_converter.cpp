// SPDX-License-Identifier: MIT
#include "frame/file_converter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/picture_files.hpp"
#include "frame/c_source_verbs.hpp"
#include "frame/merge_driver.hpp"
#include "frame/report.hpp"

namespace bitmaptext {
namespace {

// Takes a command line to an exit status for every verb of bitmaptext. Merge is split off first,
// since its operands follow rules of their own; the other lines go through parse into a command.
// Help and version are then written out, while the rest share the opening of the input and the
// test that input and output differ. C source is handed to run_c_source, which closes the output
// and reports by itself; show and pack leave a file_failure that is worded here, after which the
// output is closed.
constexpr int converted = 0, not_pictures = 1, trouble = 2;

// The diagnostic for a line that makes no command: one line, sent through report with status 2.
// The help text below is ordinary output instead, with status 0.
constexpr const char* usage =
    "usage: bitmaptext show [--rest=hex] [FILE], bitmaptext pack [--strict] [FILE], "
    "bitmaptext carray [--layout=NAME] [--name=IDENT] [FILE], "
    "bitmaptext uncarray [--layout=NAME] [FILE], or bitmaptext merge BASE OURS THEIRS [NAME]";

constexpr const char* help_text =
    "usage: bitmaptext show [--rest=hex] [FILE]\n"
    "       bitmaptext pack [--strict] [FILE]\n"
    "       bitmaptext carray [--layout=NAME] [--name=IDENT] [FILE]\n"
    "       bitmaptext uncarray [--layout=NAME] [FILE]\n"
    "       bitmaptext merge BASE OURS THEIRS [NAME]\n"
    "Files of pictures, such as fonts, shown as text or C source and packed back.\n"
    "  show          every picture of FILE as its text picture\n"
    "  --rest=hex    bytes that are not pictures in hexadecimal, after a line that says where\n"
    "  pack          a text of pictures packed back into the file's bytes\n"
    "  --strict      rows of \"#\" and \".\" only, none longer than its picture, and\n"
    "                header lines of eight numbers alone\n"
    "  carray        the pictures as C source: their bytes beside their rows, and a table\n"
    "  --layout=NAME rows (the default), rows-lsb, pages or columns\n"
    "  --name=IDENT  the start of the source's names; the file's name without it\n"
    "  uncarray      such a source, edited or not, back into the file's bytes\n"
    "  merge         git's merge driver: OURS replaced by the merge of the three files'\n"
    "                pictures, or by their text with conflict markers; NAME for messages\n"
    "  --help        this help; --version: the version\n"
    "FILE is standard input when it is absent or \"-\". Exit status: 0 when the whole file\n"
    "was converted, 1 when it is not wholly pictures or the text is refused (merge: when it\n"
    "conflicts), 2 for trouble.\n";

// What parse makes of the line. The fields past the action are filled only by the verbs that take
// them: rest_as_hex by show, strict by pack, c_source by carray and uncarray.
struct command {
  enum class action { show, pack, c_source, help, version } what = action::show;
  bool rest_as_hex = false;
  bool strict = false;
  const char* file = nullptr;  // null for standard input
  c_source_command c_source;   // carray and uncarray
};

// --help and --version anywhere before "--" answer whatever else the line says.
bool asks_for(int argc, const char* const* argv, std::string_view option) {
  // Starts at 1 to pass over the program's name, and stops at "--", after which the same word is
  // an operand.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (argv[i] == option) return true;
  }
  return false;
}

// False for arguments that make no command.
bool parse(int argc, const char* const* argv, command& what) {
  // The comma sets the action and then returns true. Help is asked for first, so a line with both
  // options gets the help.
  if (asks_for(argc, argv, "--help")) return what.what = command::action::help, true;
  if (asks_for(argc, argv, "--version")) return what.what = command::action::version, true;
  if (argc < 2) return false;
  const std::string_view verb = argv[1];
  // Must be set before the options are read, because take_c_source_option accepts --name= only
  // when the verb is already known to be carray.
  what.c_source.what = c_source_verb(verb);
  const bool c_source = what.c_source.what != c_source_command::verb::none;
  if (verb != "show" && verb != "pack" && !c_source) return false;
  const bool pack = verb == "pack";
  what.what = c_source ? command::action::c_source
              : pack   ? command::action::pack
                       : command::action::show;
  // options turns false at the first "--", after which a leading dash means nothing special; named
  // turns true at the first operand, so that a second one is refused.
  bool options = true, named = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      // The body is empty because the call in the condition has already stored the option.
      options = false;
    } else if (options && c_source && take_c_source_option(argument, what.c_source)) {
    } else if (options && !pack && !c_source && argument == "--rest=hex") {
      what.rest_as_hex = true;
    } else if (options && pack && argument == "--strict") {
      what.strict = true;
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

std::string number(std::uint64_t n) {
  return std::to_string(n);
}

std::string why_refused(const file_failure& refused) {
  std::string why = "line " + number(refused.line);
  if (refused.failed.column != 0) why += ", column " + number(refused.failed.column);
  why += ": " + describe(refused.failed);
  using kind = failure::kind;
  switch (refused.failed.what) {
    // Here the earlier line is part of the sentence itself, which ends by naming the picture that
    // lacks rows.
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
  // With no picture before the line there is nothing to count from. Otherwise the row count lets a
  // reader see a header that announces too few or too many rows.
  if (refused.previous_line == 0) return why;
  return why + " (after the " + number(refused.previous_rows) +
         " row lines of the picture on line " + number(refused.previous_line) + ")";
}

// What the conversion's failure says, and the status it ends with.
int word(const file_failure& failed, const std::string& name, std::string& problem) {
  using kind = failure::kind;
  // Only composes the problem and leaves it empty on success; the caller reports it, as a failed
  // close may still replace it.
  switch (failed.failed.what) {
    case kind::none:
      return converted;
    case kind::cannot_read:
      problem = name + ": " + std::strerror(failed.failed.error);
      return trouble;
    case kind::cannot_write:
      problem = describe(failed.failed);
      return trouble;
    case kind::input_changed:
      problem = name + ": " + describe(failed.failed);
      return trouble;
    case kind::not_pictures:
      problem = name + ": " + where_pictures_end(failed.end);
      return not_pictures;
    // The remaining kinds are refusals of the text, which have a line to point at.
    default:
      problem = name + ": " + why_refused(failed);
      return not_pictures;
  }
}

int write_out(int out_fd, const std::string& text, const frame_options& options) {
  failure failed;
  // write_all gives 0 for success, so the body runs only with an error number in hand.
  if (const int error = write_all(out_fd, text.data(), text.size(), options.conversion.write_call))
    failed = failure::write(error);
  // The close is in the initializer, so it happens even after a failed write; the condition then
  // keeps the first failure and takes the close's only when there was none.
  if (const failure closing = close_failure(out_fd, options); !failed) failed = closing;
  if (!failed) return converted;
  report(describe(failed).c_str());
  return trouble;
}

// bitmaptext merge [--] BASE OURS THEIRS [NAME], as git's merge driver: the operands are
// taken as they are, since NAME is a path in the repository, which may start with a dash.
// All the words of the merge's diagnostics and conflict markers are here.
int merge(int argc, const char* const* argv, const frame_options& options) {
  // Operands start after the program's name and the verb.
  int first = 2;
  if (first < argc && std::string_view(argv[first]) == "--") ++first;
  // Three operands, or four with NAME. The count must be right before the paths below are read
  // from argv.
  if (argc - first != 3 && argc - first != 4) {
    report(usage);
    return trouble;
  }
  const merge_paths paths{argv[first], argv[first + 1], argv[first + 2]};
  // With NAME the diagnostics and both conflict labels use it, as in "ours:fonts/a.bin"; without
  // it the diagnostics fall back to the path of OURS and the labels are bare.
  const std::string name = argc - first == 4 ? argv[first + 3] : paths.ours;
  const std::string ours = argc - first == 4 ? "ours:" + name : "ours";
  const std::string theirs = argc - first == 4 ? "theirs:" + name : "theirs";
  const merge_run run = run_merge(paths, {ours, theirs}, options);
  // Trouble is looked at first: the merge result is used only when the run had none.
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
      // Tells which of the three files is not wholly pictures; anything but ours or theirs is the
      // base.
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
  // Comes before anything that can report or run out of memory, so that even such an end carries
  // this program's name and status 2.
  name_program("bitmaptext", trouble);
  // Merge must be caught before parse, which does not know the verb and would refuse it. Help and
  // version still win, unless "--" comes before them.
  if (argc >= 2 && std::string_view(argv[1]) == "merge" && !asks_for(argc, argv, "--help") &&
      !asks_for(argc, argv, "--version")) {
    return merge(argc, argv, options);
  }
  command what;
  if (!parse(argc, argv, what)) {
    report(usage);
    return trouble;
  }
  if (what.what == command::action::help) return write_out(out_fd, help_text, options);
  if (what.what == command::action::version) {
    return write_out(out_fd, std::string("bitmaptext ") + BITMAPTEXT_VERSION + "\n", options);
  }
  const std::string name = what.file ? what.file : "standard input";
  // Stays equal to in_fd unless a file is opened here. The tests of fd against in_fd further down
  // rest on that: only a descriptor opened here is closed, and the caller's is left alone.
  int fd = in_fd;
  if (what.file != nullptr) {
    fd = ::open(what.file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // The message is made from errno at once, before another call can change it.
      report((name + ": " + std::strerror(errno)).c_str());
      return trouble;
    }
  }
  file_failure failed;
  // Tested before anything is converted, since output written into the input would change what is
  // still to be read.
  if (input_is_output(fd, out_fd)) {
    const std::string why =
        what.file ? name + ": input file is output file" : "input file is output file";
    if (fd != in_fd) ::close(fd);
    report(why.c_str());
    return trouble;
  }
  // Returns from here because run_c_source has already closed the output and reported; going on
  // would close it a second time.
  if (what.what == command::action::c_source) {
    const int status = run_c_source(what.c_source, what.file, name, fd, out_fd, options);
    if (fd != in_fd) ::close(fd);
    return status;
  }
  io_options io = options.conversion;
  // The callback holds fd, out_fd and options by reference, which is sound as the conversions
  // below run before this function returns. It is set on a copy, as the caller's options are
  // const.
  io.sized = [&](const conversion_size& size) {
    grow_pipe(fd, size.input, options.pipe_resize);
    grow_pipe(out_fd, size.output, options.pipe_resize);
  };
  if (what.what == command::action::pack) {
    failed = pack_file(fd, out_fd, {{what.strict}, io});
  } else {
    failed = show_file(fd, out_fd, {what.rest_as_hex, io});
  }
  if (fd != in_fd) ::close(fd);
  std::string problem;
  int status = word(failed, name, problem);
  // A close that fails has lost output too, whatever else went wrong first.
  if (const failure closing = close_failure(out_fd, options); closing && status != trouble) {
    problem = describe(closing);
    status = trouble;
  }
  // The one report for show and pack, so a run gives a single line at most.
  if (!problem.empty()) report(problem.c_str());
  return status;
}

}  // namespace bitmaptext
