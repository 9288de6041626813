// Arbitrary bytes through the decoder, on every kernel implementation, beside the plain
// byte-at-a-time form.
#include "fuzz_input.hpp"
#include "in_process.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bitmaptext::io_sizes sizes = fuzz::sizes_from(data[0]);
  const std::string_view stream = fuzz::as_text(data + 1, size - 1);
  if (reference::decoded_size_bound(stream) > fuzz::output_limit) return 0;
  fuzz::require_every_implementation("decoded picture", reference::decode(stream),
                                     [&] { return reference::decode_in_process(stream, sizes); });
  return 0;
}
