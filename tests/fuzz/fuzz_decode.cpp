// SPDX-License-Identifier: MIT
// Arbitrary bytes through the decoder, on every kernel implementation and with output that
// fails part-way, beside the plain byte-at-a-time form.
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::fuzz_input in = fuzz::split(data, size);
  if (reference::decoded_size_bound(in.input) > fuzz::decode_output_limit) return 0;
  fuzz::require_every_implementation("decoded picture", reference::decode(in.input),
                                     fuzz::choices_from(in),
                                     [&](const bitmaptext::io_options& options) {
                                       return reference::decode_in_process(in.input, options);
                                     });
  return 0;
}
