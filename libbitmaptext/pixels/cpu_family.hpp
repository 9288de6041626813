// SPDX-License-Identifier: MIT
// Which x86 processors run BMI2's pext in a few cycles. Every Intel processor with BMI2 does
// (3 cycles since Haswell); AMD's only from family 0x19 (Zen 3) on: the families before it
// (Excavator, Zen 1 and 2, and Hygon's Zen 1) run it as microcode whose time grows with the set
// bits of its mask, for the masks here many times the plain code it would replace. Other
// vendors are not trusted with it. Plain functions of what CPUID reports, so that tests can
// hold them to that.
#pragma once

#include <cstdint>
#include <string_view>

namespace bitmaptext {

// The family from CPUID leaf 1's EAX: the base family, plus the extended family where the
// base family is 0xF.
constexpr unsigned cpu_family(std::uint32_t signature) {
  const unsigned base = signature >> 8 & 0xF;
  return base == 0xF ? base + (signature >> 20 & 0xFF) : base;
}

// The vendor is CPUID leaf 0's twelve characters.
constexpr bool pext_is_fast(std::string_view vendor, unsigned family) {
  if (vendor == "GenuineIntel") return true;
  if (vendor == "AuthenticAMD") return family >= 0x19;
  return false;
}

}  // namespace bitmaptext
