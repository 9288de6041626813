// SPDX-License-Identifier: MIT
#include "merge/sequence_diff.hpp"

#include <algorithm>
#include <cstddef>

namespace bitmaptext {
namespace {

// Compares the elements that both sequences hold, and marks the rest as changed.
class differ {
 public:
  // Does the whole comparison; hunks() afterwards only reads the flags it leaves.
  differ(std::span<const std::uint32_t> base, std::span<const std::uint32_t> side)
      : base_changed_(base.size(), 0), side_changed_(side.size(), 0) {
    // The common ends first, so that what is set aside is told by the middles alone.
    std::size_t begin = 0, base_end = base.size(), side_end = side.size();
    while (begin < base_end && begin < side_end && base[begin] == side[begin]) ++begin;
    // Stopping at begin keeps an element out of both ends: for base 1 1 and side 1, the prefix
    // takes the side's only element, and the second base element remains as a deletion.
    while (base_end > begin && side_end > begin && base[base_end - 1] == side[side_end - 1]) {
      --base_end, --side_end;
    }
    const auto base_middle = base.subspan(begin, base_end - begin);
    const auto side_middle = side.subspan(begin, side_end - begin);
    std::uint32_t largest = 0;
    for (const std::uint32_t e : base_middle) largest = std::max(largest, e);
    for (const std::uint32_t e : side_middle) largest = std::max(largest, e);
    // Indexed by element, so memory grows with the largest number, not with the lengths. Widening
    // before the + 1 keeps the largest 32-bit value from wrapping to a size of 0.
    std::vector<char> in_base(std::size_t{largest} + 1, 0), in_side(std::size_t{largest} + 1, 0);
    for (const std::uint32_t e : base_middle) in_base[e] = 1;
    for (const std::uint32_t e : side_middle) in_side[e] = 1;
    // Each side is filtered by the other's table.
    keep_matchable(base, begin, base_end, in_side, a_, a_at_, base_changed_);
    keep_matchable(side, begin, side_end, in_base, b_, b_at_, side_changed_);
    compare(0, a_.size(), 0, b_.size());
  }

  std::vector<hunk> hunks() const {
    std::vector<hunk> found;
    const std::size_t nb = base_changed_.size(), ns = side_changed_.size();
    std::size_t i = 0, j = 0;
    while (i < nb || j < ns) {
      if (i < nb && j < ns && !base_changed_[i] && !side_changed_[j]) {
        ++i, ++j;
        continue;
      }
      // Takes the changed runs of both sequences together, so a replacement is one hunk: base 5 6
      // 7 against side 5 8 9 7 gives base [1, 2) and side [1, 3).
      hunk h{i, i, j, j};
      while (i < nb && base_changed_[i]) ++i;
      while (j < ns && side_changed_[j]) ++j;
      // Without this, unmarked elements left over in one sequence alone would keep the loop from
      // advancing.
      if (i == h.base_begin && j == h.side_begin) break;  // kept elements always pair up
      h.base_end = i, h.side_end = j;
      found.push_back(h);
    }
    return found;
  }

 private:
  static void keep_matchable(std::span<const std::uint32_t> from, std::size_t begin,
                             std::size_t end, const std::vector<char>& other,
                             std::vector<std::uint32_t>& kept, std::vector<std::size_t>& at,
                             std::vector<char>& changed) {
    for (std::size_t i = begin; i < end; ++i) {
      if (other[from[i]]) {
        kept.push_back(from[i]);
        at.push_back(i);
      } else {
        changed[i] = 1;
      }
    }
  }

  // a_[a0, a1) against b_[b0, b1).
  void compare(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) ++a0, ++b0;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) --a1, --b1;
    // With one range used up, whatever is left of the other is a pure insertion or deletion.
    if (a0 == a1 || b0 == b1) return mark(a0, a1, b0, b1);
    std::size_t x = 0, y = 0;
    // A split at either corner would hand one of the calls below this same range again, and the
    // recursion would not end.
    if (!middle_snake(a0, a1, b0, b1, x, y) || (x == a0 && y == b0) || (x == a1 && y == b1)) {
      return mark(a0, a1, b0, b1);  // nothing in common
    }
    compare(a0, x, b0, y);
    compare(x, a1, y, b1);
  }

  // The ranges count kept elements; the at tables turn them back into positions in the full
  // sequences.
  void mark(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    for (std::size_t i = a0; i < a1; ++i) base_changed_[a_at_[i]] = 1;
    for (std::size_t j = b0; j < b1; ++j) side_changed_[b_at_[j]] = 1;
  }

  // Searches from both ends at once, one edit further each round, until the two searches
  // meet: where they meet lies on a shortest edit, and splits the problem in two. Says
  // where, as the ends of the forward search's last run of matches.
  bool middle_snake(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1,
                    std::size_t& split_a, std::size_t& split_b) {
    const auto n = static_cast<std::ptrdiff_t>(a1 - a0), m = static_cast<std::ptrdiff_t>(b1 - b0);
    const std::uint32_t* a = a_.data() + a0;
    const std::uint32_t* b = b_.data() + b0;
    // Diagonals run from -most to most once neighbours are counted, and offset makes them valid
    // subscripts: n = 3 and m = 2 give most = 3 and subscripts 0 to 6 of 8.
    const std::ptrdiff_t most = (n + m + 1) / 2, offset = most, size = 2 * most + 2;
    forward_.assign(static_cast<std::size_t>(size), -1);
    backward_.assign(static_cast<std::size_t>(size), -1);
    std::ptrdiff_t* v1 = forward_.data();
    std::ptrdiff_t* v2 = backward_.data();
    // A seed on diagonal 1, so that round 0 starts diagonal 0 at x = 0.
    v1[offset + 1] = 0;
    v2[offset + 1] = 0;
    const std::ptrdiff_t delta = n - m;
    // The length of a shortest edit has the parity of delta. When odd, the forward search, a step
    // ahead, is the one to find the meeting; when even, the backward search is.
    const bool odd = (delta & 1) != 0;
    std::ptrdiff_t k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    for (std::ptrdiff_t d = 0; d < most; ++d) {
      for (std::ptrdiff_t k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const std::ptrdiff_t at = offset + k1;
        std::ptrdiff_t x1 =
            (k1 == -d || (k1 != d && v1[at - 1] < v1[at + 1])) ? v1[at + 1] : v1[at - 1] + 1;
        std::ptrdiff_t y1 = x1 - k1;
        while (x1 < n && y1 < m && a[x1] == b[y1]) ++x1, ++y1;
        v1[at] = x1;
        if (x1 > n) {
          k1_end += 2;  // past the right edge
        } else if (y1 > m) {
          k1_start += 2;  // past the bottom edge
        } else if (odd) {
          // The backward search counts from the far ends, so its diagonal delta - k1 is this one,
          // and its x2 lies at n - x2 here. With n = 3 and m = 2, forward diagonal 1 is checked
          // against backward diagonal 0.
          const std::ptrdiff_t other = offset + delta - k1;
          if (other >= 0 && other < size && v2[other] != -1 && x1 >= n - v2[other]) {
            split_a = a0 + static_cast<std::size_t>(x1),
            split_b = b0 + static_cast<std::size_t>(y1);
            return true;
          }
        }
      }
      for (std::ptrdiff_t k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const std::ptrdiff_t at = offset + k2;
        std::ptrdiff_t x2 =
            (k2 == -d || (k2 != d && v2[at - 1] < v2[at + 1])) ? v2[at + 1] : v2[at - 1] + 1;
        std::ptrdiff_t y2 = x2 - k2;
        while (x2 < n && y2 < m && a[n - x2 - 1] == b[m - y2 - 1]) ++x2, ++y2;
        v2[at] = x2;
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!odd) {
          const std::ptrdiff_t other = offset + delta - k2;
          if (other >= 0 && other < size && v1[other] != -1) {
            // other - offset is the forward diagonal, which gives y1 back from x1.
            const std::ptrdiff_t x1 = v1[other], y1 = offset + x1 - other;
            if (x1 >= n - x2) {
              split_a = a0 + static_cast<std::size_t>(x1),
              split_b = b0 + static_cast<std::size_t>(y1);
              return true;
            }
          }
        }
      }
    }
    // One shared element saves two edits, which would have let the searches meet within these
    // rounds, so here the ranges share nothing.
    return false;
  }

  std::vector<char> base_changed_, side_changed_;
  std::vector<std::uint32_t> a_, b_;      // the elements that the other sequence holds too
  std::vector<std::size_t> a_at_, b_at_;  // where each lies in its sequence
  // Members only to reuse their storage: each search refills them, and nothing reads them once
  // compare() recurses.
  std::vector<std::ptrdiff_t> forward_, backward_;
};

}  // namespace

std::vector<hunk> diff_sequences(std::span<const std::uint32_t> base,
                                 std::span<const std::uint32_t> side) {
  std::vector<hunk> shortest = differ(base, side).hunks();
  // Replacing in place cannot change the length.
  if (base.size() != side.size()) return shortest;
  std::size_t edits = 0;
  for (const hunk& h : shortest) {
    edits += (h.base_end - h.base_begin) + (h.side_end - h.side_begin);
  }
  // The elements changed in place, in runs.
  std::vector<hunk> in_place;
  // A replacement costs two edits, a deletion and an insertion, hence the factor of 2. Base 1 2 3
  // and side 1 4 3 need 2 edits and have 1 replacement, so in place wins. Base 1 2 3 4 and side 2
  // 3 4 5 also need 2, but the second mismatch makes 4, and the loop gives up early.
  std::size_t replaced = 0;
  for (std::size_t i = 0; i < base.size() && 2 * replaced <= edits; ++i) {
    if (base[i] == side[i]) continue;
    // Neighbouring changes extend the last hunk, so that a kept element still lies between any
    // two.
    if (in_place.empty() || in_place.back().base_end != i) in_place.push_back({i, i, i, i});
    in_place.back().base_end = in_place.back().side_end = i + 1;
    ++replaced;
  }
  return 2 * replaced <= edits ? in_place : shortest;
}

}  // namespace bitmaptext
