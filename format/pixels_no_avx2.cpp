// Builds for processors other than x86-64 have only the portable kernels.
#include "pixels.hpp"

namespace bitmaptext {

const pixel_kernels* avx2_kernels() {
  return nullptr;
}

}  // namespace bitmaptext
