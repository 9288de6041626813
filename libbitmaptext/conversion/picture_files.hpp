// SPDX-License-Identifier: MIT
// Files of pictures: packed streams back to back, as a font keeps its glyphs, and their text
// pictures one after another. Showing streams, picture by picture and row by row; packing
// reads the whole text first, so that a text that does not pack writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "conversion/conversion.hpp"
#include "conversion/encode_steps.hpp"
#include "conversion/picture_index.hpp"
#include "io/byte_reader.hpp"
#include "io/io.hpp"
#include "io/line_reader.hpp"

namespace bitmaptext {

// What stopped a whole-file conversion, with the numbers its diagnostic needs.
struct file_failure {
  failure failed;
  // not_pictures: where the pictures end.
  picture_end end;
  // A refused text: the line (from 1), and the header line of the picture before it (0 for
  // none) with that picture's row count.
  std::uint64_t line = 0;
  std::uint64_t previous_line = 0;
  std::uint64_t previous_rows = 0;

  file_failure() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): any failure of a conversion is one
  file_failure(const failure& why) : failed(why) {}
  file_failure(const failure& why, const picture_end& where) : failed(why), end(where) {}
  file_failure(const failure& why, std::uint64_t at_line, std::uint64_t after_line,
               std::uint64_t after_rows)
      : failed(why), line(at_line), previous_line(after_line), previous_rows(after_rows) {}

  explicit operator bool() const { return static_cast<bool>(failed); }
};

struct show_options {
  // Bytes that are not pictures are shown in hexadecimal after the line that says where the
  // pictures end, and the file counts as shown.
  bool rest_as_hex = false;
  io_options io{};
};

// Shows every picture of in_fd's file, each exactly as the decoder shows it alone: a picture
// is shown once it is known to be complete; then where the pictures end (not_pictures). An
// empty file is no pictures, and whole.
file_failure show_file(int in_fd, int out_fd, const show_options& options = {});

struct pack_options {
  row_rules rows{};
  io_options io{};
};

// Packs a text of pictures, each exactly as the encoder packs it alone. The text is refused,
// before anything is written, unless every picture has its header line, with numbers its
// words store as they are, and exactly as many row lines as that announces, and the text
// ends with the last of them: a line added or lost would otherwise shift the rows of every
// picture after it.
file_failure pack_file(int in_fd, int out_fd, const pack_options& options = {});

// A text's packer: every picture of the text from `in`, into `out`, by `rules`. The whole-file
// pack below runs it once to check the text, and maybe again to write it.
using text_packer =
    std::function<file_failure(line_reader& in, output_stream& out, const row_rules& rules)>;
file_failure pack_file(int in_fd, int out_fd, const pack_options& options,
                       const text_packer& pack_text);

// The steps of the two, for a reader of other files that hold pictures (a font): the
// pictures from `in` (`size`, the input's bytes when they are known beforehand, else
// unknown_size), and the text's pictures from `in`, counting its lines from 1.
inline constexpr std::uint64_t unknown_size = ~std::uint64_t{0};
file_failure show_pictures_from(byte_reader& in, output_stream& out, const show_options& options,
                                std::uint64_t size);
file_failure pack_pictures_from(line_reader& in, output_stream& out, const row_rules& rules);
// The size of what is left of a regular file or a block device from its offset, or
// unknown_size.
std::uint64_t input_size(int fd);

// The same for a file that is already in memory, into `out`, which must hold a header line
// or a line of hex.
file_failure show_pictures(const std::uint8_t* file, std::size_t size, output_stream& out,
                           const show_options& options = {});
// The output buffer each needs, for a size asked (0: the conversions' own).
std::size_t show_output_size(std::size_t asked);
std::size_t pack_output_size(std::size_t asked);

}  // namespace bitmaptext
