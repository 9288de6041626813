// SPDX-License-Identifier: MIT
// Any bytes as a file of pictures: the complete pictures it starts with are shown, each as
// the decoder shows it alone, and their text packs back to the same bytes; any bytes as a
// text of pictures are packed or refused, from a file and from a pipe, leniently and
// strictly, and a refused text writes nothing. Choice 0 picks the output buffer's size,
// choices 1 and 2 a failure of the output.
#include <algorithm>
#include <string>

#include "fuzz_input.hpp"
#include "in_process.hpp"

namespace {

// The complete pictures at the start of `file`, and whether they make the whole of it.
struct leading_pictures {
  std::string bytes;
  bool whole;
};

// Header word i of the picture that starts `bytes`.
std::size_t word_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[2 * i]) << 8 |
                                  static_cast<std::uint8_t>(bytes[2 * i + 1]));
}

leading_pictures leading(std::string_view file) {
  std::size_t at = 0;
  while (file.size() - at >= 16) {
    const std::size_t size = 16 + word_at(file.substr(at), 1) * word_at(file.substr(at), 2);
    if (size > file.size() - at) break;
    at += size;
  }
  return {std::string(file.substr(0, at)), at == file.size()};
}

// Each picture's header is one of the lines, so the output is at most what all the lines
// would announce as headers.
std::size_t packed_size_bound(std::string_view text) {
  std::size_t bound = 0;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    bound += reference::encoded_size_bound(text.substr(at, end - at));
    at = end + 1;
  }
  return bound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::fuzz_input in = fuzz::split(data, size);
  fuzz::choices choice = fuzz::choices_from(in);
  // A whole file is read a piece at a time: pieces of 16 to 240 bytes still break pictures
  // and lines everywhere, at a read a picture rather than a read a byte.
  choice.sizes.read *= 16;
  const leading_pictures pictures = leading(in.input);

  std::string text;
  for (std::size_t at = 0; at < pictures.bytes.size();) {
    const std::string_view rest = std::string_view(pictures.bytes).substr(at);
    if (text.size() + reference::decoded_size_bound(rest) > fuzz::decode_output_limit) return 0;
    const std::size_t picture = 16 + word_at(rest, 1) * word_at(rest, 2);
    text += reference::decode(rest.substr(0, picture)).output;
    at += picture;
  }
  fuzz::require_every_implementation(
      "file shown", {text, pictures.whole}, choice, [&](const bitmaptext::io_options& options) {
        return reference::show_pictures_in_process(in.input, options);
      });
  fuzz::require_every_implementation("shown file packed", {pictures.bytes, true}, choice,
                                     [&](const bitmaptext::io_options& options) {
                                       return reference::pack_pictures_in_process(text, options);
                                     });

  // Any text: a refusal writes nothing; what is packed shows again as pictures, wholly. The
  // same from a pipe, where the text is kept as it is read; and what the strict rules pack,
  // the lenient ones pack the same.
  if (packed_size_bound(in.input) > fuzz::encode_output_limit) return 0;
  const reference::run_outcome packed = reference::pack_pictures_in_process(in.input);
  const reference::run_outcome piped =
      reference::pack_pictures_from_pipe(in.input, false, choice.sizes);
  const reference::run_outcome strict =
      reference::pack_pictures_from_pipe(in.input, true, choice.sizes);
  for (const reference::run_outcome* each : {&packed, &piped, &strict}) {
    if (!each->ok && !each->output.empty()) {
      std::fprintf(stderr, "a refused text wrote %zu bytes\n", each->output.size());
      std::abort();
    }
  }
  if (packed.ok && !leading(packed.output).whole) {
    std::fprintf(stderr, "a packed text is not wholly pictures\n");
    std::abort();
  }
  fuzz::require_same("text packed from a pipe", packed, piped);
  if (strict.ok) fuzz::require_same("text packed strictly", packed, strict);
  return 0;
}
