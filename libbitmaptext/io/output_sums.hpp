// SPDX-License-Identifier: MIT
// Sums of an output, a block at a time: a pass that only checks its input makes them, and a
// later pass that makes the output again from an input that may have changed writes a block
// only once its sum is the first pass's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bitmaptext {

class output_sums {
 public:
  // Blocks start at multiples of this in the output; the last may be shorter.
  static constexpr std::size_t block = std::size_t{1} << 16;

  // The sum of one block's bytes, its length among them.
  static std::uint64_t sum(const char* data, std::size_t n);

  void add(const char* data, std::size_t n) { sums_.push_back(sum(data, n)); }
  // Whether block `index` of the output, n bytes at data, is the one summed; `last`: and the
  // output ends with it.
  bool matches(std::size_t index, const char* data, std::size_t n, bool last) const {
    if (index >= sums_.size() || (last && index + 1 != sums_.size())) return false;
    return sums_[index] == sum(data, n);
  }
  std::size_t blocks() const { return sums_.size(); }

 private:
  std::vector<std::uint64_t> sums_;
};

}  // namespace bitmaptext
