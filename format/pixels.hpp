// SPDX-License-Identifier: MIT
// The pixel rules of the text picture: a body byte shown as eight characters, bit 7 first,
// and eight characters read back by the least significant bit of each character code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace bitmaptext {

inline constexpr char set_pixel = '#';
inline constexpr char clear_pixel = '.';

// Writes the eight pixel characters of one byte.
void expand_byte(std::uint8_t byte, char* out);
// Character k of the group becomes bit 7 - k.
std::uint8_t pack_byte(const char* chars);

// The bulk forms: count bytes to 8 x count characters and back. They pick the widest
// implementation this processor runs; every implementation gives the same bytes.
void expand_bytes(const std::uint8_t* in, std::size_t count, char* out);
void pack_bytes(const char* in, std::size_t count, std::uint8_t* out);
// pack_bytes that also tells whether the 8 x count characters were free of newlines, so that a
// row line can be packed and checked for its length in one pass.
bool pack_bytes_no_newline(const char* in, std::size_t count, std::uint8_t* out);

// Each implementation on its own, so that tests, benchmarks and fuzz targets can compare
// them. An implementation can be missing from a build (another processor family, or
// BITMAPTEXT_SIMD off), and one that is built in may need instructions this processor lacks.
struct pixel_kernels {
  const char* name;
  bool compiled_in;
  // Whether this processor has what the kernels need; only asked when they are compiled in.
  bool (*supported)();
  void (*expand)(const std::uint8_t* in, std::size_t count, char* out);
  // Packs, and tells whether the characters were free of newlines (as pack_bytes_no_newline).
  bool (*pack)(const char* in, std::size_t count, std::uint8_t* out);

  bool runs_here() const { return compiled_in && supported(); }
};

// Every implementation, best first; the portable one, which runs everywhere, is last. The
// bulk forms above use the first that runs here.
std::span<const pixel_kernels* const> all_kernels();
const pixel_kernels& portable_kernels();

// Makes the bulk forms use these kernels, or the best ones again for null; for tests, so that
// whole conversions can be run on every implementation.
void use_kernels(const pixel_kernels* kernels);

}  // namespace bitmaptext
