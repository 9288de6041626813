// SPDX-License-Identifier: MIT
// Which kernels a build has, decided here alone from the processor family and the build
// option; each kernel is one source file, compiled to nothing where this says it is absent,
// and one line of the table in kernel_table.cpp.
#pragma once

#include "pixels/kernel_set.hpp"

#if !defined(BITMAPTEXT_NO_SIMD) && (defined(__x86_64__) || defined(__i386__))
#define BITMAPTEXT_AVX2_KERNELS 1
#else
#define BITMAPTEXT_AVX2_KERNELS 0
#endif

// The AVX2 kernels with BMI2's bit extraction for the narrowest rows, where it is fast.
#if BITMAPTEXT_AVX2_KERNELS
#define BITMAPTEXT_AVX2_BMI2_KERNELS 1
#else
#define BITMAPTEXT_AVX2_BMI2_KERNELS 0
#endif

#if !defined(BITMAPTEXT_NO_SIMD) && defined(__aarch64__)
#define BITMAPTEXT_NEON_KERNELS 1
#else
#define BITMAPTEXT_NEON_KERNELS 0
#endif

namespace bitmaptext {

// The kernels that expand_bytes and the rest use now.
const pixel_kernels& active_kernels();

extern const pixel_kernels portable_pixel_kernels;
#if BITMAPTEXT_AVX2_BMI2_KERNELS
extern const pixel_kernels avx2_bmi2_pixel_kernels;
#endif
#if BITMAPTEXT_AVX2_KERNELS
extern const pixel_kernels avx2_pixel_kernels;
#endif
#if BITMAPTEXT_NEON_KERNELS
extern const pixel_kernels neon_pixel_kernels;
#endif

}  // namespace bitmaptext
