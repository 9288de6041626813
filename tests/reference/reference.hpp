// SPDX-License-Identifier: MIT
// Plain byte-at-a-time forms of both conversions, written straight from the format rules
// with a line buffer that really has no end. The fast library code is checked against them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reference {

struct outcome {
  std::string output;
  bool ok;
};

outcome decode(std::string_view stream);
outcome encode(std::string_view text);

// One byte's eight characters, bit 7 first; and eight characters' byte, by their low bits.
std::string expand_byte(std::uint8_t byte);
std::uint8_t pack_byte(const char* chars);

}  // namespace reference
