// SPDX-License-Identifier: MIT
#include "frame/c_source_verbs.hpp"

#include <cstring>
#include <optional>

#include "conversion/c_source_read.hpp"
#include "conversion/c_source_write.hpp"
#include "conversion/picture_files.hpp"
#include "frame/report.hpp"

namespace bitmaptext {
namespace {

// Runs the two C source verbs, from the words of the command line to the exit status.
// c_source_verb picks the verb, and take_c_source_option then fills the command one argument at a
// time. run_c_source checks the layout and the name, converts, closes the output, and turns the
// result into at most one diagnostic and a status. Status 1 means that the input was read but
// refused, 2 that an argument, a read, a write or the close failed.
constexpr int converted = 0, refused = 1, trouble = 2;

std::string number(std::uint64_t n) {
  return std::to_string(n);
}

// Text of the source in double quotes, any byte but printable ASCII as \xNN.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The quote and the backslash are escaped as well, so that neither can be taken for the end of
    // the text or the start of an escape.
    if (byte < 0x20 || byte > 0x7E || c == '"' || c == '\\') {
      constexpr char digits[] = "0123456789abcdef";
      // The high half of the byte comes first: a newline, 0x0A, is shown as \x0a.
      shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

std::string layout_list() {
  std::string list;
  const auto names = layout_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes before each name but the first, and the last gets the word: "rows,
    // rows-lsb, pages or columns".
    list += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

// The words after "expected" in why_refused. Only a token and a name's ending come from the
// refusal; the other wants are fixed phrases.
std::string wanted(const c_source_refusal& r) {
  using want = c_source_refusal::want;
  switch (r.wanted) {
    case want::token:
      return quoted(r.token);
    case want::name:
      return "a name ending in " + quoted(r.token) + ", begun as the others are";
    case want::number:
      return "a number";
    case want::string:
      return "a layout's name in double quotes";
    case want::end:
      return "the end of the source";
  }
  return {};
}

// Each kind reads only the fields of the refusal that its sentence needs. The result has no file
// name or line, which run_c_source puts in front.
std::string why_refused(const c_source_refusal& r) {
  using kind = c_source_refusal::kind;
  const std::string picture = "picture " + number(r.picture);
  switch (r.what) {
    case kind::none:
      return {};
    case kind::unexpected:
      // An empty found text stands for the end of the source, as there is nothing to quote.
      return "expected " + wanted(r) + ", found " +
             (r.found.empty() ? std::string("the end of the source") : quoted(r.found));
    case kind::unclosed_comment:
      return "comment is not closed";
    case kind::not_a_number:
      return quoted(r.found) + " is not a decimal, octal or hexadecimal integer";
    case kind::too_large:
      return "number " + r.found + " is more than " + number(r.limit);
    case kind::unknown_layout:
      return "no layout is named " + quoted(r.found) + " (" + layout_list() + ")";
    case kind::other_layout:
      return "the source's layout is " + r.found + ", not " + std::string(layout_name(r.layout));
    case kind::rows_differ:
      return picture + " has " + number(r.value) + " rows, but its header[1] says " +
             number(r.expected);
    case kind::row_bytes_differ:
      return picture + " has " + number(r.value) + " bytes a row, but its header[2] says " +
             number(r.expected);
    case kind::offset_differs:
      return picture + " starts at byte " + number(r.value) +
             ", but the pictures before it end at byte " + number(r.expected);
    case kind::count_differs:
      return "the count is " + number(r.value) + ", but the table holds " + number(r.expected) +
             " pictures";
    case kind::entry_not_zero:
      return "the count is 0, so the table's one entry must be all zeros";
    case kind::byte_not_zero:
      return "the pictures take no bytes, so the one byte must be 0";
    case kind::too_many_bytes:
      return "the bytes go on past the " + number(r.expected) + " that the pictures take";
    case kind::too_few_bytes:
      return "the bytes end after " + number(r.value) + " of the " + number(r.expected) +
             " that the pictures take";
    case kind::stray_pixel:
      return "byte " + number(r.value) + " sets a pixel below the last row of " + picture;
  }
  return "unknown refusal";
}

// The failure of a read or write, or of the close after it, as a diagnostic and a status.
int report_trouble(const failure& failed, const std::string& input_name) {
  // Only a failed read is put down to the input by name; any other failure, the close of the
  // output included, gets its whole wording from describe.
  if (failed.what == failure::kind::cannot_read) {
    report((input_name + ": " + std::strerror(failed.error)).c_str());
  } else {
    report(describe(failed).c_str());
  }
  return trouble;
}

}  // namespace

// The match is exact, and verb::none leaves the word to the caller, which has verbs of its own.
c_source_command::verb c_source_verb(std::string_view word) {
  if (word == "carray") return c_source_command::verb::carray;
  if (word == "uncarray") return c_source_command::verb::uncarray;
  return c_source_command::verb::none;
}

bool take_c_source_option(std::string_view argument, c_source_command& command) {
  if (argument.starts_with("--layout=")) {
    // Skips the 9 characters of "--layout=". The view points into the argument, which must outlive
    // the command. With nothing after the sign it is empty but its data() is not null, and
    // run_c_source relies on that to tell it from an absent option. A repeated option replaces the
    // earlier one.
    command.layout = argument.substr(9);
    return true;
  }
  // For uncarray, --name= falls through to false, and so is refused as an unknown option.
  if (command.what == c_source_command::verb::carray && argument.starts_with("--name=")) {
    command.name = argument.substr(7);
    return true;
  }
  return false;
}

int run_c_source(const c_source_command& command, const char* file, const std::string& input_name,
                 int in_fd, int out_fd, const frame_options& options) {
  std::optional<byte_layout> layout;
  if (command.layout.data() != nullptr) {  // given, if empty
    // The name is looked up before anything is read or written, so a wrong one costs no output. An
    // empty name matches no layout and is reported too.
    layout = layout_named(command.layout);
    if (!layout) {
      report(("no layout is named " + quoted(command.layout) + " (" + layout_list() + ")").c_str());
      return trouble;
    }
  }
  if (command.what == c_source_command::verb::carray) {
    // A given name wins, then one made from the file's path; standard input has no path, so its
    // source is called "pictures".
    const std::string name = command.name.data() != nullptr ? std::string(command.name)
                             : file != nullptr              ? c_identifier_from(file)
                                                            : std::string("pictures");
    if (!is_c_identifier(name)) {
      report(("--name=" + name + " is not a C identifier").c_str());
      return trouble;
    }
    const c_source_written written = write_c_source(
        in_fd, out_fd, {layout.value_or(byte_layout::rows), name, options.conversion});
    // The output is closed before the result is judged, because a write error may show only at the
    // close. If both failed, the conversion's failure is the one reported.
    const failure closing = close_failure(out_fd, options);
    if (written.failed || closing) {
      return report_trouble(written.failed ? written.failed : closing, input_name);
    }
    // Nothing failed here, but the input is not pictures to its end, which is a refusal and not
    // trouble.
    if (!written.whole) {
      report((input_name + ": " + where_pictures_end(written.end)).c_str());
      return refused;
    }
    return converted;
  }
  // Without --layout the optional goes on empty, where carray falls back to rows: no layout is
  // asked of the source.
  const c_source_outcome read = read_c_source(in_fd, out_fd, layout, options.conversion);
  const failure closing = close_failure(out_fd, options);
  // Trouble comes before a refusal, so a source that is refused while the output's close fails
  // ends with 2, not 1.
  if (read.failed || closing)
    return report_trouble(read.failed ? read.failed : closing, input_name);
  if (read.refused) {
    report((input_name + ": line " + number(read.refused.line) + ": " + why_refused(read.refused))
               .c_str());
    return refused;
  }
  return converted;
}

}  // namespace bitmaptext
