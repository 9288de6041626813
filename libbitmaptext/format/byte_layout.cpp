// SPDX-License-Identifier: MIT
#include "format/byte_layout.hpp"

#include <array>

namespace bitmaptext {
namespace {

// Turns a byte layout into its name and back by position: the index of a name here is the
// enumerator's value, so this order must stay that of byte_layout's declaration.
constexpr std::array<std::string_view, 4> names = {"rows", "rows-lsb", "pages", "columns"};

}  // namespace

std::span<const std::string_view> layout_names() {
  return names;
}

std::string_view layout_name(byte_layout layout) {
  return names[static_cast<std::size_t>(layout)];
}

std::optional<byte_layout> layout_named(std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<byte_layout>(i);
  }
  return std::nullopt;
}

}  // namespace bitmaptext
