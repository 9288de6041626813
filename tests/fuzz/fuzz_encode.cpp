// SPDX-License-Identifier: MIT
// Arbitrary text through the encoder, on every kernel implementation and with output that
// fails part-way, beside the plain form with a line buffer without end.
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::fuzz_input in = fuzz::split(data, size);
  if (reference::encoded_size_bound(in.input) > fuzz::encode_output_limit) return 0;
  fuzz::require_every_implementation("packed stream", reference::encode(in.input),
                                     fuzz::choices_from(in),
                                     [&](const bitmaptext::io_options& options) {
                                       return reference::encode_in_process(in.input, options);
                                     });
  return 0;
}
