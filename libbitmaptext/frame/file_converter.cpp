// SPDX-License-Identifier: MIT
#include "frame/file_converter.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "frame/merge_driver.hpp"
#include "frame/verb.hpp"
#include "frame/verbs.hpp"
#include "io/io.hpp"

namespace bitmaptext {
namespace {

constexpr verb_option show_options[] = {
    {"--rest=hex", nullptr,
     "bytes that are not pictures in hexadecimal, after a line that says where"},
};
constexpr verb_option pack_options[] = {
    {"--strict", nullptr,
     "rows of \"#\" and \".\" only, none longer than its picture, and\n"
     "header lines of eight numbers alone"},
};
// The layouts' names are their records' (pixels/layouts.hpp); a test holds this to them.
constexpr verb_option layout_option = {"--layout=", "NAME",
                                       "rows (the default), rows-lsb, pages, columns or\n"
                                       "columns-lsb"};
constexpr verb_option carray_options[] = {
    layout_option,
    {"--name=", "IDENT", "the start of the source's names; the file's name without it"},
    {"--header", nullptr, "the declarations alone: the header of the source without it"},
    {"--attribute=", "WORDS", "before every array's name, such as PROGMEM or __code"},
    {"--include=", "HEADER", "#include HEADER, given with its <> or \"\""},
    {"--width=", "N", "every picture N pixels wide, N columns in the column layouts"},
};
constexpr verb_option uncarray_options[] = {layout_option};
constexpr verb_option merge_options[] = {
    {"--conflict-style=", "STYLE",
     "merge (the default, as an empty STYLE), diff3 or zdiff3, as git's\n"
     "merge.conflictStyle: diff3 and zdiff3 show the base's lines too"},
    {"--marker-size=", "N", "conflict markers of N characters, as git's %L (7 unless told)"},
};

// The verbs, in the order that the usage lists them. A verb is a row here and its run
// function (docs/development.md says how to add one).
constexpr verb verbs[] = {
    {"show",
     "every picture of FILE as its text picture; of a PSF or BDF font, its\nglyphs and its own "
     "data",
     show_options, "[FILE]", 0, 1, show_verb},
    {"pack", "a text of pictures packed back into the file's bytes", pack_options, "[FILE]", 0, 1,
     pack_verb},
    {"carray", "the pictures as C source: their bytes beside their rows, and what\nfinds each",
     carray_options, "[FILE]", 0, 1, carray_verb},
    {"uncarray", "such a source, edited or not, back into the file's bytes", uncarray_options,
     "[FILE]", 0, 1, uncarray_verb},
    {"clean",
     "git's clean filter: a text of pictures packed, as pack packs it; any\n"
     "other file (packed pictures, a text left with conflict markers) as it is",
     {},
     "[FILE]",
     0,
     1,
     clean_verb},
    {"merge",
     "git's merge driver: OURS replaced by the merge of the three files'\n"
     "pictures, or by their text with conflict markers; NAME for messages",
     merge_options, "BASE OURS THEIRS [NAME]", 3, 4, merge_verb},
};

constexpr program bitmaptext_program{"bitmaptext", true, exit_status::trouble};

// "show [--rest=hex] [FILE]"
std::string usage_of(const verb& v) {
  std::string usage = "bitmaptext " + std::string(v.name);
  for (const verb_option& o : v.options) {
    usage += " [" + std::string(o.spelling) + (o.value ? o.value : "") + "]";
  }
  return usage + " " + v.operands;
}

std::string usage() {
  std::string line = "usage: ";
  for (std::size_t i = 0; i < std::size(verbs); ++i) {
    line += i == 0 ? "" : i + 1 == std::size(verbs) ? ", or " : ", ";
    line += usage_of(verbs[i]);
  }
  return line;
}

// "  NAME          what it does", the words' lines under one column; a name too long for
// the column has its words on the lines below it.
std::string help_line(std::string_view name, std::string_view words) {
  constexpr std::size_t column = 16;
  std::string line = "  " + std::string(name);
  line += line.size() < column ? std::string(column - line.size(), ' ')
                               : "\n" + std::string(column, ' ');
  for (const char c : words) {
    line += c;
    if (c == '\n') line += std::string(column, ' ');
  }
  return line + "\n";
}

std::string help() {
  std::string text;
  for (const verb& v : verbs) text += (text.empty() ? "usage: " : "       ") + usage_of(v) + "\n";
  text += "Files of pictures, such as fonts, shown as text or C source and packed back.\n";
  std::vector<std::string_view> told;
  for (const verb& v : verbs) {
    text += help_line(v.name, v.help);
    for (const verb_option& o : v.options) {
      if (std::find(told.begin(), told.end(), o.spelling) != told.end()) continue;
      told.push_back(o.spelling);
      text += help_line(std::string(o.spelling) + (o.value ? o.value : ""), o.help);
    }
  }
  return text + help_line("--help", "this help; --version: the version") +
         "FILE is standard input when it is absent or \"-\". Exit status: 0 when the whole file\n"
         "was converted, 1 when it is not wholly pictures or the text is refused (merge: when it\n"
         "conflicts), 3 when a text to pack holds merge conflict markers, 2 for trouble.\n";
}

// --help and --version anywhere before "--" answer whatever else the line says.
bool asks_for(int argc, const char* const* argv, std::string_view option) {
  // Starts at 1 to pass over the program's name, and stops at "--", after which the same word is
  // an operand.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (argv[i] == option) return true;
  }
  return false;
}

// Takes an option of the verb; false when it is none of its options.
bool take_option(const verb& v, std::string_view argument, verb_call& call) {
  for (const verb_option& o : v.options) {
    if (o.value == nullptr ? argument == o.spelling : argument.starts_with(o.spelling)) {
      call.given.emplace_back(o.spelling, argument.substr(o.value ? o.spelling.size() : 0));
      return true;
    }
  }
  return false;
}

// The verb's arguments, from argv[2] on; false for arguments that make no call of it.
bool parse(const verb& v, int argc, const char* const* argv, verb_call& call) {
  int first = 2;
  if (!v.reads_input()) {
    // Its options first; then, after "--" or from the first argument that is none of them,
    // the operands taken as they are: git's merge driver is given a path that may start with
    // a dash.
    while (first < argc && take_option(v, argv[first], call)) ++first;
    if (first < argc && std::string_view(argv[first]) == "--") ++first;
    call.operands.assign(argv + first, argv + argc);
    return call.operands.size() >= v.fewest && call.operands.size() <= v.most;
  }
  bool options = true, named = false;
  for (int i = first; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && take_option(v, argument, call)) {
    } else if ((options && argument.size() > 1 && argument[0] == '-') || named) {
      return false;  // an option unknown here, or a second file
    } else {
      // "-" is standard input, unless it comes after "--".
      call.file = argument == "-" && options ? nullptr : argv[i];
      named = true;
    }
  }
  return true;
}

// Help and the version are output like any other, in the same frame.
int answer(const std::string& text, int out_fd, const frame_options& options) {
  const auto write_text = [&text](int, int out, const frame_options& run_options) {
    outcome done;
    if (const int error =
            write_all(out, text.data(), text.size(), run_options.conversion.write_call)) {
      done.failed = failure::write(error);
    }
    return done;
  };
  return run_in_frame(bitmaptext_program, {false, nullptr, true}, -1, out_fd, write_text, options);
}

}  // namespace

int run_file_converter(int argc, const char* const* argv, int in_fd, int out_fd,
                       const frame_options& options) {
  name_program(bitmaptext_program.name, bitmaptext_program.trouble);
  if (asks_for(argc, argv, "--help")) return answer(help(), out_fd, options);
  if (asks_for(argc, argv, "--version")) {
    return answer(std::string("bitmaptext ") + BITMAPTEXT_VERSION + "\n", out_fd, options);
  }
  const verb* asked = argc < 2 ? nullptr
                               : std::find_if(std::begin(verbs), std::end(verbs),
                                              [&](const verb& v) { return v.name == argv[1]; });
  verb_call call;
  if (asked == nullptr || asked == std::end(verbs) || !parse(*asked, argc, argv, call)) {
    report(usage().c_str());
    return exit_status::trouble;
  }
  return run_in_frame(
      bitmaptext_program, {asked->reads_input(), call.file, asked->reads_input()}, in_fd, out_fd,
      [&](int in, int out, const frame_options& run_options) {
        return asked->run(call, in, out, run_options);
      },
      options);
}

}  // namespace bitmaptext
