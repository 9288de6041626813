// SPDX-License-Identifier: MIT
// Kernels as test parameters show up by their names, not their addresses, so that test names
// stay the same from run to run.
#pragma once

#include <ostream>

#include "pixels/pixels.hpp"

namespace bitmaptext {

inline void PrintTo(const pixel_kernels* kernels, std::ostream* out) {
  *out << kernels->name;
}

}  // namespace bitmaptext
