// SPDX-License-Identifier: MIT
// Any complete stream goes to text and back unchanged. The input supplies the header and the
// body; the row count and row length are cut down so that the body it holds completes them.
// Choice 0 picks the buffer sizes.
#include <algorithm>
#include <string>

#include "fuzz_input.hpp"
#include "in_process.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::fuzz_input in = fuzz::split(data, size);
  if (in.input.size() < 16) return 0;
  const bitmaptext::io_options sizes = fuzz::sizes_from(in.choice(0));
  std::string stream(in.input.substr(0, 16));
  const std::string_view body = in.input.substr(16);
  auto word = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<std::uint8_t>(stream[2 * i]) << 8 |
                                    static_cast<std::uint8_t>(stream[2 * i + 1]));
  };
  const std::size_t row_bytes = word(2) % 700;
  const std::size_t row_count =
      row_bytes == 0 ? word(1) : std::min(word(1), body.size() / row_bytes);
  stream[2] = static_cast<char>(row_count >> 8);
  stream[3] = static_cast<char>(row_count);
  stream[4] = static_cast<char>(row_bytes >> 8);
  stream[5] = static_cast<char>(row_bytes);
  stream += body.substr(0, row_count * row_bytes);

  const reference::outcome text = reference::decode_in_process(stream, sizes);
  fuzz::require_same("decoded picture", reference::decode(stream), text);
  const reference::outcome back = reference::encode_in_process(text.output, sizes);
  fuzz::require_same("round trip", {stream, true}, back);
  return 0;
}
