// SPDX-License-Identifier: MIT
// The implementations that the list of kernels gathers; each source file defines its own,
// compiled in or not as the processor family and the build decide.
#pragma once

#include "pixels.hpp"

namespace bitmaptext {

extern const pixel_kernels avx2_pixel_kernels;
extern const pixel_kernels neon_pixel_kernels;

}  // namespace bitmaptext
