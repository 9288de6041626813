// SPDX-License-Identifier: MIT
// The characters of the text picture: what a set and a clear pixel are written as. Read back,
// any character counts by the least significant bit of its code, and these two agree with it.
#pragma once

namespace bitmaptext {

inline constexpr char set_pixel = '#';
inline constexpr char clear_pixel = '.';

static_assert((set_pixel & 1) == 1 && (clear_pixel & 1) == 0);

}  // namespace bitmaptext
