// SPDX-License-Identifier: MIT
#include "conversion/clean_filter.hpp"

#include "conversion/buffer_sizes.hpp"
#include "conversion/encode_steps.hpp"
#include "conversion/picture_files.hpp"
#include "conversion/picture_index.hpp"
#include "io/io.hpp"
#include "io/line_reader.hpp"
#include "io/whole_input.hpp"

namespace bitmaptext {

failure clean_file(int in_fd, int out_fd, const io_options& options) {
  whole_input in(in_fd, options.read_call, nullptr);
  if (const int error = in.read_all()) return failure::read(error);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
  output_stream out(out_fd, options.write ? options.write : encode_write_size, options.write_call);
  // Packed pictures, the file that git stores most, are told by their headers alone.
  bool as_it_is = each_picture(bytes, in.size(), [](const picture_place&) {}).whole();
  if (!as_it_is) {
    // The packed text is never longer than the text, so it is all held until it is known to
    // pack whole; a text that does not pack leaves nothing of it.
    line_reader lines(in.data(), in.size());
    output_stream packed(in.size());
    const file_failure stopped = pack_pictures_from(lines, packed, row_rules{});
    as_it_is = stopped.failed || packed.overflowed();
    if (!as_it_is) out.write(packed.held(), packed.held_size());
  }
  if (as_it_is) out.write(in.data(), in.size());
  if (!out.flush()) return failure::write(out.error());
  return {};
}

bool begins_with_header_line(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  for (int number = 0; number < 8; ++number) {
    if (number > 0) {
      if (at == size || bytes[at] != ' ') return false;
      ++at;
    }
    const std::size_t digits = at;
    while (at < size && bytes[at] >= '0' && bytes[at] <= '9') ++at;
    if (at == digits) return false;
  }
  return at < size && bytes[at] == '\n';
}

}  // namespace bitmaptext
