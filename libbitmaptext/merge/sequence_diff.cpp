// SPDX-License-Identifier: MIT
#include "merge/sequence_diff.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace bitmaptext {
namespace {

// The most cells that the search of one stretch between anchors may take (each holds a cost
// and a count, forwards and backwards).
constexpr std::size_t most_cells = std::size_t{1} << 19;

// How many cheapest alignments reach a cell, counted modulo two primes: a cell that every
// cheapest alignment passes through is told by the counts to it and from it multiplying to
// the count of them all.
struct path_count {
  static constexpr std::uint64_t first_prime = 2147483647, second_prime = 1000000007;
  std::uint32_t first = 0, second = 0;

  path_count plus(path_count other) const {
    return {static_cast<std::uint32_t>((std::uint64_t{first} + other.first) % first_prime),
            static_cast<std::uint32_t>((std::uint64_t{second} + other.second) % second_prime)};
  }
  path_count times(path_count other) const {
    return {static_cast<std::uint32_t>(std::uint64_t{first} * other.first % first_prime),
            static_cast<std::uint32_t>(std::uint64_t{second} * other.second % second_prime)};
  }
  bool operator==(const path_count&) const = default;
};

constexpr std::uint64_t unreached = std::numeric_limits<std::uint64_t>::max();

struct cell {
  std::uint64_t cost = unreached;
  path_count paths;

  void offer(const cell& from, std::uint64_t step) {
    if (from.cost == unreached) return;
    const std::uint64_t through = from.cost + step;
    if (through < cost) {
      cost = through;
      paths = from.paths;
    } else if (through == cost) {
      paths = paths.plus(from.paths);
    }
  }
};

// The pairs of elements that occur once in each sequence, as the longest run of them that
// lies in the same order in both.
std::vector<std::pair<std::size_t, std::size_t>> anchors(std::span<const std::uint32_t> base,
                                                         std::span<const std::uint32_t> side) {
  std::uint32_t largest = 0;
  for (const std::uint32_t e : base) largest = std::max(largest, e);
  for (const std::uint32_t e : side) largest = std::max(largest, e);
  std::vector<std::uint32_t> in_base(std::size_t{largest} + 1, 0), in_side(in_base);
  std::vector<std::size_t> side_at(std::size_t{largest} + 1, 0);
  for (const std::uint32_t e : base) ++in_base[e];
  for (std::size_t j = 0; j < side.size(); ++j) {
    ++in_side[side[j]];
    side_at[side[j]] = j;
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (in_base[base[i]] == 1 && in_side[base[i]] == 1) pairs.emplace_back(i, side_at[base[i]]);
  }
  // The longest run increasing in the side, by patience: tails[k] ends the best run of k + 1.
  std::vector<std::size_t> tails, before(pairs.size(), pairs.size());
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const auto at = std::lower_bound(
        tails.begin(), tails.end(), p,
        [&](std::size_t t, std::size_t) { return pairs[t].second < pairs[p].second; });
    if (at != tails.begin()) before[p] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(p);
    } else {
      *at = p;
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> run;
  for (std::size_t p = tails.empty() ? pairs.size() : tails.back(); p != pairs.size();
       p = before[p]) {
    run.push_back(pairs[p]);
  }
  std::reverse(run.begin(), run.end());
  return run;
}

class stretch_aligner {
 public:
  stretch_aligner(std::span<const std::uint32_t> base, std::span<const std::uint32_t> side,
                  const alignment_costs& costs, std::vector<hunk>& hunks)
      : base_(base), side_(side), costs_(costs), hunks_(hunks) {}

  // base [b0, b1) against side [s0, s1), which lie between anchors.
  void align(std::size_t b0, std::size_t b1, std::size_t s0, std::size_t s1) {
    const std::size_t n = b1 - b0, m = s1 - s0;
    if (n == m && std::equal(base_.begin() + static_cast<std::ptrdiff_t>(b0),
                             base_.begin() + static_cast<std::ptrdiff_t>(b1),
                             side_.begin() + static_cast<std::ptrdiff_t>(s0))) {
      return;
    }
    if (n == 0 || m == 0) return add({b0, b1, s0, s1, false});
    b0_ = b0, s0_ = s0, n_ = n, m_ = m;
    std::uint64_t cheapest_step = unreached;
    for (std::size_t i = b0; i < b1; ++i)
      cheapest_step = std::min<std::uint64_t>(cheapest_step, costs_.deleted(i));
    for (std::size_t j = s0; j < s1; ++j)
      cheapest_step = std::min<std::uint64_t>(cheapest_step, costs_.inserted(j));
    cheapest_step = std::max<std::uint64_t>(cheapest_step, 1);
    const std::size_t skew = n > m ? n - m : m - n;
    // The widest band that the cells allow; a stretch whose cheapest alignments may leave it
    // is one hunk, which is never wrong, only coarser.
    const std::size_t widest = most_cells / (n + 1);
    if (widest < skew + 1) return add({b0, b1, s0, s1, false});
    const std::size_t most_wide = (widest - skew - 1) / 2;
    // An alignment that leaves a band this wide deletes and inserts at least this many.
    const auto outside = [&](std::size_t wide) { return (skew + 2 * (wide + 1)) * cheapest_step; };
    for (std::size_t wide = std::min<std::size_t>(8, most_wide);;
         wide = std::min(4 * wide, most_wide)) {
      low_ = std::max(-static_cast<std::ptrdiff_t>((n < m ? skew : 0) + wide),
                      -static_cast<std::ptrdiff_t>(m));
      high_ = std::min(static_cast<std::ptrdiff_t>((n > m ? skew : 0) + wide),
                       static_cast<std::ptrdiff_t>(n));
      width_ = static_cast<std::size_t>(high_ - low_ + 1);
      search();
      const bool whole =
          low_ == -static_cast<std::ptrdiff_t>(m) && high_ == static_cast<std::ptrdiff_t>(n);
      const std::uint64_t cost = forward(n, m).cost;
      if (whole || cost < outside(wide)) break;
      // Costlier than the widest band could show to be cheapest: not worth a wider search.
      if (wide == most_wide || cost >= outside(most_wide)) return add({b0, b1, s0, s1, false});
    }
    take_certain_hunks();
  }

 private:
  bool in_band(std::size_t i, std::size_t j) const {
    const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(j);
    return k >= low_ && k <= high_;
  }
  std::size_t at(std::size_t i, std::size_t j) const {
    return i * width_ + static_cast<std::size_t>(high_ - static_cast<std::ptrdiff_t>(i) +
                                                 static_cast<std::ptrdiff_t>(j));
  }
  cell& forward(std::size_t i, std::size_t j) { return forward_[at(i, j)]; }
  cell& backward(std::size_t i, std::size_t j) { return backward_[at(i, j)]; }
  std::size_t first_j(std::size_t i) const {
    return static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(i) - high_));
  }
  std::size_t last_j(std::size_t i) const {
    return static_cast<std::size_t>(std::min<std::ptrdiff_t>(
        static_cast<std::ptrdiff_t>(m_), static_cast<std::ptrdiff_t>(i) - low_));
  }
  // The cost of the diagonal step into (i + 1, j + 1), or unreached where it cannot be taken;
  // worked out once a search, in the forward pass.
  std::uint64_t diagonal(std::size_t i, std::size_t j) const { return steps_[at(i + 1, j + 1)]; }
  std::uint64_t work_out_diagonal(std::size_t i, std::size_t j) const {
    if (base_[b0_ + i] == side_[s0_ + j]) return 0;
    const std::uint32_t changed = costs_.changed(b0_ + i, s0_ + j);
    return changed == 0 ? unreached : changed;
  }

  void search() {
    forward_.assign((n_ + 1) * width_, cell{});
    steps_.assign((n_ + 1) * width_, unreached);
    backward_.assign((n_ + 1) * width_, cell{});
    forward(0, 0) = {0, {1, 1}};
    for (std::size_t i = 0; i <= n_; ++i) {
      for (std::size_t j = first_j(i); j <= last_j(i); ++j) {
        cell& here = forward(i, j);
        if (i > 0 && in_band(i - 1, j)) here.offer(forward(i - 1, j), costs_.deleted(b0_ + i - 1));
        if (j > 0 && in_band(i, j - 1)) here.offer(forward(i, j - 1), costs_.inserted(s0_ + j - 1));
        if (i > 0 && j > 0) {
          const std::uint64_t step = steps_[at(i, j)] = work_out_diagonal(i - 1, j - 1);
          if (step != unreached) here.offer(forward(i - 1, j - 1), step);
        }
      }
    }
    backward(n_, m_) = {0, {1, 1}};
    for (std::size_t i = n_ + 1; i-- > 0;) {
      for (std::size_t j = last_j(i) + 1; j-- > first_j(i);) {
        cell& here = backward(i, j);
        if (i < n_ && in_band(i + 1, j)) here.offer(backward(i + 1, j), costs_.deleted(b0_ + i));
        if (j < m_ && in_band(i, j + 1)) here.offer(backward(i, j + 1), costs_.inserted(s0_ + j));
        if (i < n_ && j < m_) {
          const std::uint64_t step = diagonal(i, j);
          if (step != unreached) here.offer(backward(i + 1, j + 1), step);
        }
      }
    }
  }

  // One cheapest alignment, traced back; then the hunks between the cells that every
  // cheapest alignment passes through.
  void take_certain_hunks() {
    std::vector<std::pair<std::size_t, std::size_t>> path{{n_, m_}};
    for (std::size_t i = n_, j = m_; i > 0 || j > 0;) {
      const std::uint64_t cost = forward(i, j).cost;
      if (i > 0 && j > 0) {
        const std::uint64_t step = diagonal(i - 1, j - 1);
        if (step != unreached && forward(i - 1, j - 1).cost + step == cost) {
          path.emplace_back(--i, --j);
          continue;
        }
      }
      if (i > 0 && in_band(i - 1, j) && forward(i - 1, j).cost != unreached &&
          forward(i - 1, j).cost + costs_.deleted(b0_ + i - 1) == cost) {
        path.emplace_back(--i, j);
      } else {
        path.emplace_back(i, --j);
      }
    }
    std::reverse(path.begin(), path.end());
    const path_count all = forward(n_, m_).paths;
    std::size_t certain = 0;
    for (std::size_t p = 1; p < path.size(); ++p) {
      const auto [i, j] = path[p];
      if (!(forward(i, j).paths.times(backward(i, j).paths) == all)) continue;
      const auto [i0, j0] = path[certain];
      const bool one_step = p == certain + 1;
      const bool kept =
          one_step && i == i0 + 1 && j == j0 + 1 && base_[b0_ + i0] == side_[s0_ + j0];
      if (!kept)
        add({b0_ + i0, b0_ + i, s0_ + j0, s0_ + j, one_step && i == i0 + 1 && j == j0 + 1});
      certain = p;
    }
  }

  // Hunks of one kind that touch are one.
  void add(const hunk& h) {
    if (!hunks_.empty()) {
      hunk& last = hunks_.back();
      if (last.base_end == h.base_begin && last.side_end == h.side_begin &&
          last.in_place == h.in_place) {
        last.base_end = h.base_end;
        last.side_end = h.side_end;
        return;
      }
    }
    hunks_.push_back(h);
  }

  std::span<const std::uint32_t> base_, side_;
  const alignment_costs& costs_;
  std::vector<hunk>& hunks_;
  std::size_t b0_ = 0, s0_ = 0, n_ = 0, m_ = 0;
  std::ptrdiff_t low_ = 0, high_ = 0;  // the band: i - j from low_ to high_
  std::size_t width_ = 0;
  std::vector<cell> forward_, backward_;
  std::vector<std::uint64_t> steps_;
};

}  // namespace

std::vector<hunk> diff_sequences(std::span<const std::uint32_t> base,
                                 std::span<const std::uint32_t> side,
                                 const alignment_costs& costs) {
  std::vector<hunk> hunks;
  stretch_aligner aligner(base, side, costs, hunks);
  std::size_t b = 0, s = 0;
  for (const auto& [i, j] : anchors(base, side)) {
    aligner.align(b, i, s, j);
    b = i + 1, s = j + 1;
  }
  aligner.align(b, base.size(), s, side.size());
  return hunks;
}

}  // namespace bitmaptext
