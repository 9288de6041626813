// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>

#include "pixels/built_in.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

constexpr std::array kernel_list = {
#if BITMAPTEXT_AVX2_BMI2_KERNELS
    &avx2_bmi2_pixel_kernels,
#endif
#if BITMAPTEXT_AVX2_KERNELS
    &avx2_pixel_kernels,
#endif
#if BITMAPTEXT_NEON_KERNELS
    &neon_pixel_kernels,
#endif
    &portable_pixel_kernels,
};

// The first this processor supports; the last, the portable kernels, runs everywhere.
const pixel_kernels* best_kernels() noexcept {
  return *std::find_if(kernel_list.begin(), kernel_list.end() - 1,
                       [](const pixel_kernels* kernels) { return kernels->supported(); });
}

// Chosen once, before main; the processor does not change under a running program.
const pixel_kernels* active = best_kernels();

}  // namespace

std::span<const pixel_kernels* const> all_kernels() {
  return kernel_list;
}

const pixel_kernels& active_kernels() {
  return *active;
}

void use_kernels(const pixel_kernels* kernels) {
  active = kernels ? kernels : best_kernels();
}

void expand_bytes(const std::uint8_t* in, std::size_t count, char* out) {
  active->expand(in, count, out);
}

bool pack_bytes(const char* in, std::size_t count, std::uint8_t* out) {
  return active->pack(in, count, out);
}

std::size_t read_byte_lines(const char* in, std::size_t count, std::uint8_t* out,
                            std::size_t room) {
  return active->read_byte_lines(in, count, out, room);
}

}  // namespace bitmaptext
