// SPDX-License-Identifier: MIT
// The filters' two conversions, each over a pair of file descriptors, as the programs run
// them, and what every conversion of the library reports: a failure, its options, its size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "io/io.hpp"

namespace bitmaptext {

// What stopped a conversion, with the numbers its diagnostic needs. The words of every
// diagnostic are the program frame's (frame/report.cpp and the verbs' words).
struct failure {
  enum class kind {
    none,
    cannot_read,             // error: the errno
    cannot_write,            // error: the errno
    input_empty,             // no header line at all
    header_cut_short,        // count: header bytes that arrived
    body_cut_short,          // count: rows complete; of: rows announced
    too_few_numbers,         // count: numbers found on the header line
    number_out_of_range,     // count: the number's place, from 1
    negative_row_count,      // count: the row count
    row_bytes_out_of_range,  // count: the row bytes
    rows_cut_short,          // count: row lines found; of: row lines announced
    // Only in files of pictures: a header number that its word cannot store as it is.
    number_unstorable,  // count: the number's place, from 1; of: the number
    // Only where rows are asked to be exactly what a picture shows (strict packing); each
    // names its column.
    not_a_pixel,      // character: the character that is neither pixel
    row_too_long,     // of: the picture's pixels in a row
    header_goes_on,   // the header line holds more than its eight numbers
    conflict_marker,  // a line left by a merge that conflicted
    // Only in files of pictures: the bytes from some offset on are not a whole picture.
    not_pictures,
    // A file of pictures read twice was not the same the second time.
    input_changed,
    // The frame's own: the input is the output's file.
    input_is_output,
    // A font file or the text of one that is refused for the font's own data; the font's
    // reader says why.
    font_refused,
  };
  kind what = kind::none;
  int error = 0;
  std::int64_t count = 0;
  std::int64_t of = 0;
  // Where in its line the text is refused, from 1; 0 where the line is refused as a whole.
  std::uint64_t column = 0;
  // not_a_pixel: the refused character's bytes, a whole UTF-8 character where one begins.
  std::array<char, 4> character{};
  std::size_t character_length = 0;

  static failure read(int error) { return {kind::cannot_read, error}; }
  static failure write(int error) { return {kind::cannot_write, error}; }
  explicit operator bool() const { return what != kind::none; }
};

struct conversion_result {
  failure failed;
  // Bytes read ahead past the last one the conversion used, on every path: whoever runs it
  // gives them back to an input that can seek, for the next reader.
  std::uint64_t unread = 0;
  bool ok() const { return !failed; }
};

// How many bytes a conversion will read and write, as its header says once it is read.
struct conversion_size {
  std::uint64_t input;
  std::uint64_t output;
};

// What tests and the program frame change about a conversion; the defaults are plain reads
// and writes of the conversion's own sizes.
struct io_options {
  // How much each read asks for and how much output is gathered before a write; zero picks
  // the conversion's own size. Small sizes put buffer ends everywhere.
  std::size_t read = 0;
  std::size_t write = 0;
  // In place of write(2) of the output, to make it fail part-way; null for the system's own.
  write_function write_call = nullptr;
  // In place of read(2) of the input, to make it fail part-way; null for the system's own.
  read_function read_call = nullptr;
  // Told the conversion's size once its header is read, before any output is written: the
  // program frame grows pipes for a large conversion there.
  std::function<void(const conversion_size&)> sized{};
};

// Reads a packed bitmap stream and writes its text picture. Reads nothing past the last
// announced row.
conversion_result decode_bitmap(int in_fd, int out_fd, const io_options& options = {});

// Reads a text picture and writes its packed bitmap stream. Reads ahead, and says in its
// result how far past the last line it used (the header line, when that is refused).
conversion_result encode_text(int in_fd, int out_fd, const io_options& options = {});

}  // namespace bitmaptext
