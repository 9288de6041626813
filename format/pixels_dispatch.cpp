#include "pixels.hpp"

namespace bitmaptext {
namespace {

const pixel_kernels& best_kernels() {
  static const pixel_kernels& chosen = avx2_kernels() ? *avx2_kernels() : portable_kernels();
  return chosen;
}

}  // namespace

void expand_bytes(const std::uint8_t* in, std::size_t count, char* out) {
  best_kernels().expand(in, count, out);
}

void pack_bytes(const char* in, std::size_t count, std::uint8_t* out) {
  best_kernels().pack(in, count, out);
}

bool pack_bytes_no_newline(const char* in, std::size_t count, std::uint8_t* out) {
  return best_kernels().pack_no_newline(in, count, out);
}

}  // namespace bitmaptext
