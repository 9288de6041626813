// SPDX-License-Identifier: MIT
// What the fuzz targets share: the choices an input makes with its first bytes (buffer sizes,
// and where the output fails), and the stop that turns any difference into a crash the
// fuzzer keeps.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "conversion/buffer_sizes.hpp"
#include "conversion/conversion.hpp"
#include "frame/program.hpp"
#include "in_process.hpp"
#include "pixels/pixels.hpp"
#include "reference.hpp"

namespace fuzz {

// The choice bytes that pick the read and write sizes: the programs' own, or small ones that
// make rows and lines break across buffer ends.
inline bitmaptext::io_options sizes_from(std::uint8_t choice) {
  const std::size_t read = choice & 0x0F, write = choice >> 4;
  // Zero (the programs' own size) or 1 to 15 bytes for reads; zero or 7 to 112 for writes.
  return {read, 7 * write};
}

// An input is the conversion's input, then its choice bytes, then one byte that counts them.
// A choice that an input does not hold is 0, so that a committed input keeps its meaning
// when the choices grow: choice 0 picks the sizes; choices 1 and 2 a failure of the output.
// The low two bits of choice 1 pick no failure or its errno; the other 14 bits, with choice
// 2, say where in the output it fails, as a fraction of the output's length.
struct fuzz_input {
  std::string_view input;
  std::string_view choices;

  std::uint8_t choice(std::size_t i) const {
    return i < choices.size() ? static_cast<std::uint8_t>(choices[i]) : 0;
  }
};

inline fuzz_input split(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const std::string_view all(reinterpret_cast<const char*>(data), size - 1);
  const std::size_t count = std::min<std::size_t>(data[size - 1], all.size());
  return {all.substr(0, all.size() - count), all.substr(all.size() - count)};
}

struct choices {
  bitmaptext::io_options sizes;
  int write_error;        // 0: the output does not fail
  std::uint32_t fail_at;  // 0 to 16383: the start to the end of the output
};

inline choices choices_from(const fuzz_input& in) {
  static constexpr int errors[] = {0, ENOSPC, EPIPE, EIO};
  return {sizes_from(in.choice(0)), errors[in.choice(1) & 3],
          static_cast<std::uint32_t>(in.choice(1) >> 2) << 8 | in.choice(2)};
}

// Inputs that announce more output than twice a conversion's output buffer are passed over:
// past that, more output crosses no new kind of buffer end, and only makes each run slower.
inline constexpr std::size_t decode_output_limit = 2 * bitmaptext::decode_write_size;
inline constexpr std::size_t encode_output_limit = 2 * bitmaptext::encode_write_size;

inline void require_same(const char* what, const reference::outcome& expected,
                         const reference::outcome& actual) {
  if (expected.output == actual.output && expected.ok == actual.ok) return;
  std::fprintf(stderr, "%s differs: expected %zu bytes (ok %d), got %zu bytes (ok %d)\n", what,
               expected.output.size(), expected.ok, actual.output.size(), actual.ok);
  std::abort();
}

// An output that fails after `after` bytes gets exactly the first bytes of the whole output,
// and the conversion reports the failed write; one that never reaches its limit changes
// nothing. The other options are `options`.
template <class Conversion>
void require_failure_reported(const char* what, const reference::outcome& expected,
                              Conversion&& conversion, const bitmaptext::io_options& options,
                              std::size_t after, int error) {
  const reference::run_outcome actual =
      conversion(reference::failing_output(options, after, error));
  if (after >= expected.output.size()) return require_same(what, expected, actual);
  require_same(what, {expected.output.substr(0, after), false}, actual);
  if (actual.error != bitmaptext::describe(bitmaptext::failure::write(error))) {
    std::fprintf(stderr, "%s: output failing after %zu bytes reported as \"%s\"\n", what, after,
                 actual.error.c_str());
    std::abort();
  }
}

// Runs `conversion(options)` on every implementation of the pixel kernels that runs here,
// and with the output failing where the input chose, and stops unless each run gives what
// the plain form says.
template <class Conversion>
void require_every_implementation(const char* what, const reference::outcome& expected,
                                  const choices& choice, Conversion&& conversion) {
  for (const bitmaptext::pixel_kernels* kernels : bitmaptext::all_kernels()) {
    if (!kernels->supported()) continue;
    bitmaptext::use_kernels(kernels);
    require_same(what, expected, conversion(choice.sizes));
  }
  bitmaptext::use_kernels(nullptr);
  if (choice.write_error == 0) return;
  const std::size_t after = choice.fail_at * (expected.output.size() + 1) >> 14;
  require_failure_reported(what, expected, conversion, choice.sizes, after, choice.write_error);
}

}  // namespace fuzz
