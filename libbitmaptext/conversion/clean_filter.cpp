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

failure clean_file(int in_fd, int out_fd, const io_options& options, const text_packer& pack_text) {
  whole_input in(in_fd, options.read_call, nullptr);
  if (const int error = in.read_all()) return failure::read(error);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
  output_stream out(out_fd, pack_output_size(options.write), options.write_call);
  // Packed pictures, the file that git stores most, are told by their headers alone.
  bool as_it_is = each_picture(bytes, in.size(), [](const picture_place&) {}).whole();
  if (!as_it_is) {
    // The text is checked whole before any of its pack is written, so that a text that does
    // not pack leaves nothing of it; the pack is held while it is small, as pack holds it,
    // and made again from the text in memory where it is not (short rows of wide pictures
    // pack to more bytes than their text).
    line_reader lines(in.data(), in.size());
    output_stream packed(held_output_limit(in.size()));
    as_it_is = static_cast<bool>(pack_text(lines, packed, row_rules{}));
    if (!as_it_is && !packed.overflowed()) {
      out.write(packed.held(), packed.held_size());
    } else if (!as_it_is) {
      line_reader again(in.data(), in.size());
      const file_failure written = pack_text(again, out, row_rules{});
      // A failed write may stop the packer anywhere, as whatever it then finds.
      if (out.failed()) return failure::write(out.error());
      // The same text packs the same; anything else is memory that changed under it.
      if (written) return failure{failure::kind::input_changed};
    }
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
