// SPDX-License-Identifier: MIT
// Arbitrary bytes through the decoder, on every kernel implementation and with output that
// fails part-way, beside the plain byte-at-a-time form.
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < fuzz::choice_bytes) return 0;
  const fuzz::choices choice = fuzz::choices_from(data);
  const std::string_view stream =
      fuzz::as_text(data + fuzz::choice_bytes, size - fuzz::choice_bytes);
  if (reference::decoded_size_bound(stream) > fuzz::output_limit) return 0;
  fuzz::require_every_implementation("decoded picture", reference::decode(stream), choice,
                                     [&](const bitmaptext::io_options& options) {
                                       return reference::decode_in_process(stream, options);
                                     });
  return 0;
}
