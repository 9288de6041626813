// SPDX-License-Identifier: MIT
#include <array>

#include "pixels.hpp"
#include "pixels_kernels.hpp"

namespace bitmaptext {
namespace {

const std::array<const pixel_kernels*, 3> kernel_list = {&avx2_pixel_kernels, &neon_pixel_kernels,
                                                         &portable_kernels()};

const pixel_kernels& best_kernels() {
  static const pixel_kernels& best = []() -> const pixel_kernels& {
    for (const pixel_kernels* kernels : kernel_list) {
      if (kernels->runs_here()) return *kernels;
    }
    return portable_kernels();
  }();
  return best;
}

const pixel_kernels* chosen = nullptr;

const pixel_kernels& active_kernels() {
  return chosen ? *chosen : best_kernels();
}

}  // namespace

std::span<const pixel_kernels* const> all_kernels() {
  return kernel_list;
}

void use_kernels(const pixel_kernels* kernels) {
  chosen = kernels;
}

void expand_bytes(const std::uint8_t* in, std::size_t count, char* out) {
  active_kernels().expand(in, count, out);
}

void pack_bytes(const char* in, std::size_t count, std::uint8_t* out) {
  // The kernels always look for newlines too; where none matter, the answer is dropped. In
  // the SIMD kernels that is a compare in registers; the portable one pays a memchr pass.
  active_kernels().pack(in, count, out);
}

bool pack_bytes_no_newline(const char* in, std::size_t count, std::uint8_t* out) {
  return active_kernels().pack(in, count, out);
}

}  // namespace bitmaptext
