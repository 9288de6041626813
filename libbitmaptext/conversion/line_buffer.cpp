// SPDX-License-Identifier: MIT
#include "conversion/line_buffer.hpp"

#include <algorithm>
#include <cstring>

#include "pixels/pixels.hpp"

namespace bitmaptext {

line_buffer::line_buffer(std::size_t row_bytes) : row_(row_bytes, 0) {}

void line_buffer::clear(std::int64_t clear_width) {
  if (clear_width <= 0 || row_.empty()) return;
  const std::size_t positions = std::min(static_cast<std::size_t>(clear_width), width());
  std::memset(row_.data(), 0, positions / 8);
  if (positions % 8 != 0) row_[positions / 8] &= static_cast<std::uint8_t>(0xFF >> positions % 8);
}

void line_buffer::store_packed(const std::uint8_t* row) {
  if (!row_.empty()) std::memcpy(row_.data(), row, row_.size());
}

namespace {

// A font's rows are a byte or two: packed in place, not through a kernel call.
constexpr std::size_t few_bytes = 4;

void pack_line(const char* chars, std::size_t count, std::uint8_t* out) {
  if (count <= few_bytes) {
    pack_few_bytes(chars, count, out);
  } else {
    pack_bytes(chars, count, out);
  }
}

}  // namespace

void line_buffer::store(const char* chars, std::size_t length) {
  if (length >= width()) {
    pack_line(chars, row_.size(), row_.data());
    return;
  }
  const std::size_t whole = length / 8;
  pack_line(chars, whole, row_.data());
  // The partial byte: the line's last characters on top, then the terminating zero byte,
  // then whatever the positions below it held.
  const std::size_t tail = length % 8;
  char group[8] = {};
  std::memcpy(group, chars + 8 * whole, tail);
  std::uint8_t bits;
  pack_few_bytes(group, 1, &bits);
  const auto kept = static_cast<std::uint8_t>(0xFF >> (tail + 1));
  row_[whole] = static_cast<std::uint8_t>(bits | (row_[whole] & kept));
}

}  // namespace bitmaptext
