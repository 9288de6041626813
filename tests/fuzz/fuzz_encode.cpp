// Arbitrary text through the encoder, on every kernel implementation, beside the plain form
// with a line buffer without end.
#include "fuzz_input.hpp"
#include "in_process.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bitmaptext::io_sizes sizes = fuzz::sizes_from(data[0]);
  const std::string_view text = fuzz::as_text(data + 1, size - 1);
  if (reference::encoded_size_bound(text) > fuzz::output_limit) return 0;
  fuzz::require_every_implementation("packed stream", reference::encode(text),
                                     [&] { return reference::encode_in_process(text, sizes); });
  return 0;
}
