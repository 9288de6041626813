// SPDX-License-Identifier: MIT
#include "frame/report.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "io/io.hpp"

namespace bitmaptext {
namespace {

const char* current_name = "bitmaptext";
int current_failure_status = 1;

}  // namespace

void name_program(const char* name, int failure_status) {
  current_name = name;
  current_failure_status = failure_status;
}

namespace {

// Writes the parts as one line. On the stack: this also reports memory that has run out. A
// message longer than the line is cut, never split over two writes.
void write_line(std::initializer_list<const char*> parts) {
  char line[512];
  std::size_t length = 0;
  for (const char* part : parts) {
    const std::size_t n = std::min(std::strlen(part), sizeof line - 1 - length);
    // The line is written by its length; it needs no terminating zero.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(line + length, part, n);
    length += n;
  }
  line[length++] = '\n';
  write_all(STDERR_FILENO, line, length);
}

}  // namespace

void report(const char* message) {
  write_line({current_name, ": ", message});
}

void exit_memory_exhausted() {
  report("memory exhausted");
  ::_exit(current_failure_status);
}

namespace {

// A refused character as a person reads it: printable ones in quotes, a UTF-8 character as
// itself, white space by name, any other byte in hexadecimal.
std::string quoted(const failure& failed) {
  const std::string character(failed.character.data(), failed.character_length);
  const auto byte = static_cast<unsigned char>(character.empty() ? 0 : character[0]);
  if (character.size() > 1 || (byte > 0x20 && byte < 0x7F)) return "\"" + character + "\"";
  if (byte == ' ') return "a space";
  if (byte == '\t') return "a tab";
  if (byte == '\r') return "a carriage return";
  constexpr char digits[] = "0123456789ABCDEF";
  return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0xF];
}

}  // namespace

std::string describe(const failure& failed) {
  using kind = failure::kind;
  const auto number = [](std::int64_t n) { return std::to_string(n); };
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
    case kind::input_is_output:
      return "input file is output file";
    case kind::font_refused:
      return "not a font the text can hold";
  }
  return "unknown failure";
}

namespace {

// A place in a file, FILE:LINE:COLUMN, as compilers say it, so that editors jump there;
// standard input is <stdin>.
std::string place(const char* input_file, const diagnostic& d) {
  std::string at = d.about == diagnostic::subject::named ? d.name
                   : input_file != nullptr               ? input_file
                                                         : "<stdin>";
  at.append(":").append(std::to_string(d.line));
  if (d.column != 0) at.append(":").append(std::to_string(d.column));
  return at;
}

void say_line(const char* input_file, const diagnostic& d) {
  if (d.line != 0 && d.about != diagnostic::subject::none) {
    write_line({place(input_file, d).c_str(), ": ", d.words.c_str()});
    return;
  }
  const char* about = d.about == diagnostic::subject::named ? d.name.c_str()
                      : input_file != nullptr               ? input_file
                                                            : "standard input";
  if (d.about == diagnostic::subject::none) {
    report(d.words.c_str());
  } else {
    write_line({current_name, ": ", about, ": ", d.words.c_str()});
  }
}

// A failure of the run itself. bitmaptext says which file a read failed on.
void say_failure(const program& who, const char* input_file, const failure& failed) {
  using kind = failure::kind;
  const bool about_input = failed.what == kind::cannot_read || failed.what == kind::input_changed ||
                           (failed.what == kind::input_is_output && input_file != nullptr);
  if (!who.names_input || !about_input) {
    report(describe(failed).c_str());
    return;
  }
  diagnostic d;
  d.about = diagnostic::subject::input;
  d.words = failed.what == kind::cannot_read ? std::strerror(failed.error) : describe(failed);
  say_line(input_file, d);
}

}  // namespace

int say(const program& who, const char* input_file, const outcome& done, const failure& closing) {
  // Output that was lost, or input that could not be read, outranks what the run refused.
  if (done.failed || closing) {
    say_failure(who, input_file, done.failed ? done.failed : closing);
    return who.trouble;
  }
  for (const diagnostic& d : done.said) say_line(input_file, d);
  return done.status;
}

}  // namespace bitmaptext
