#include "pixels.hpp"

namespace bitmaptext {
namespace {

const pixel_kernels& best_kernels() {
  static const pixel_kernels& best = avx2_kernels() ? *avx2_kernels() : portable_kernels();
  return best;
}

const pixel_kernels* chosen = nullptr;

const pixel_kernels& active_kernels() {
  return chosen ? *chosen : best_kernels();
}

}  // namespace

void use_kernels(const pixel_kernels* kernels) {
  chosen = kernels;
}

void expand_bytes(const std::uint8_t* in, std::size_t count, char* out) {
  active_kernels().expand(in, count, out);
}

void pack_bytes(const char* in, std::size_t count, std::uint8_t* out) {
  // Looking for newlines on the way costs next to nothing.
  active_kernels().pack(in, count, out);
}

bool pack_bytes_no_newline(const char* in, std::size_t count, std::uint8_t* out) {
  return active_kernels().pack(in, count, out);
}

}  // namespace bitmaptext
