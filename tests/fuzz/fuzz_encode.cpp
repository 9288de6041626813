// SPDX-License-Identifier: MIT
// Arbitrary text through the encoder, on every kernel implementation and with output that
// fails part-way, beside the plain form with a line buffer without end.
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < fuzz::choice_bytes) return 0;
  const fuzz::choices choice = fuzz::choices_from(data);
  const std::string_view text = fuzz::as_text(data + fuzz::choice_bytes, size - fuzz::choice_bytes);
  if (reference::encoded_size_bound(text) > fuzz::output_limit) return 0;
  fuzz::require_every_implementation("packed stream", reference::encode(text), choice,
                                     [&](const bitmaptext::io_options& options) {
                                       return reference::encode_in_process(text, options);
                                     });
  return 0;
}
