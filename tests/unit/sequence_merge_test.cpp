// SPDX-License-Identifier: MIT
// The alignment under the merge of pictures: shortest edits between two sequences, checked
// against a plain longest-common-subsequence count, and the three-way merge of sequences on a
// table of cases. A letter stands for an element: equal letters, equal contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "merge/sequence_diff.hpp"
#include "merge/three_way.hpp"

namespace {

using bitmaptext::diff_sequences;
using bitmaptext::hunk;
using bitmaptext::merge_chunk;
using bitmaptext::merge_sequences;

// Maps each letter to its distance from 'A', so "ABD" becomes 0, 1, 3. Both sequences of a
// comparison go through the same mapping, which is what makes equal letters equal ids.
std::vector<std::uint32_t> elements(const std::string& letters) {
  std::vector<std::uint32_t> ids;
  for (const char c : letters) ids.push_back(static_cast<std::uint32_t>(c - 'A'));
  return ids;
}

// The side rebuilt from the base and the hunks, which must be in order and apart.
std::string apply(const std::string& base, const std::string& side,
                  const std::vector<hunk>& hunks) {
  // `at` is the first base element not yet copied or replaced. For "ABCD" to "AXCD" with the hunk
  // {1, 2, 1, 2}, "A" comes from the base, "X" from the side, `at` becomes 2, and the tail "CD"
  // comes from the base.
  std::string rebuilt;
  std::size_t at = 0;
  bool first = true;
  for (const hunk& h : hunks) {
    // Between two hunks lies at least one element that both keep.
    EXPECT_TRUE(first ? at <= h.base_begin : at < h.base_begin);
    // Only the first hunk may start right at `at`, which is then 0; a later one that touched its
    // predecessor should have been part of it.
    first = false;
    EXPECT_LE(h.base_begin, h.base_end);
    EXPECT_LE(h.side_begin, h.side_end);
    rebuilt += base.substr(at, h.base_begin - at);
    // Ties the side's offsets to the kept elements. The text alone could come out right from a
    // hunk that points at equal letters elsewhere in the side.
    EXPECT_EQ(rebuilt.size(), h.side_begin);
    rebuilt += side.substr(h.side_begin, h.side_end - h.side_begin);
    at = h.base_end;
  }
  // substr throws for a start past the end, so the clamp lets a base_end that is too large reach
  // the callers' expectations.
  return rebuilt + base.substr(std::min(at, base.size()));
}

// The cost of a cheapest alignment (each element deleted or inserted for 1, equal ones kept),
// with the step that keeps a[skip_a] as b[skip_b] taken away, and how many alignments cost it.
struct cheapest {
  std::size_t cost;
  std::uint64_t alignments;
};
cheapest cheapest_alignment(const std::string& a, const std::string& b,
                            std::size_t skip_a = std::string::npos,
                            std::size_t skip_b = std::string::npos) {
  std::vector<std::vector<cheapest>> table(a.size() + 1, std::vector<cheapest>(b.size() + 1));
  for (std::size_t i = a.size() + 1; i-- > 0;) {
    for (std::size_t j = b.size() + 1; j-- > 0;) {
      cheapest& here = table[i][j];
      if (i == a.size() && j == b.size()) {
        here = {0, 1};
        continue;
      }
      here = {std::string::npos, 0};
      const auto offer = [&](const cheapest& next, std::size_t step) {
        if (next.cost == std::string::npos) return;
        if (next.cost + step < here.cost) {
          here = {next.cost + step, next.alignments};
        } else if (next.cost + step == here.cost) {
          here.alignments += next.alignments;
        }
      };
      if (i < a.size()) offer(table[i + 1][j], 1);
      if (j < b.size()) offer(table[i][j + 1], 1);
      if (i < a.size() && j < b.size() && a[i] == b[j] && !(i == skip_a && j == skip_b)) {
        offer(table[i + 1][j + 1], 0);
      }
    }
  }
  return table[0][0];
}

// Counts deletions and insertions separately, so replacing one element, as {1, 2, 1, 2} does,
// costs 2.
std::size_t edits(const std::vector<hunk>& hunks) {
  std::size_t count = 0;
  for (const hunk& h : hunks) count += h.base_end - h.base_begin + h.side_end - h.side_begin;
  return count;
}

bool some_element_once_in_each(const std::string& a, const std::string& b) {
  for (const char c : a) {
    if (std::count(a.begin(), a.end(), c) == 1 && std::count(b.begin(), b.end(), c) == 1) {
      return true;
    }
  }
  return false;
}

TEST(SequenceDiff, KeepsOnlyWhatEveryCheapestAlignmentKeepsOnRandomSequences) {
  std::mt19937 random(29);
  for (int round = 0; round < 3000; ++round) {
    // Few letters make many matches and many ways to align them.
    const int letters = 1 + static_cast<int>(random() % 6);
    std::string base, side;
    const auto draw = [&](std::string& s) {
      const std::size_t length = random() % 30;
      for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('A' + random() % letters);
    };
    draw(base);
    if (round % 3 == 0) {
      // An edit of the base, as a side usually is.
      side = base;
      for (int n = static_cast<int>(random() % 4); n > 0 && !side.empty(); --n) {
        side[random() % side.size()] = static_cast<char>('A' + random() % letters);
      }
      if (round % 2) side.insert(random() % (side.size() + 1), "F");
    } else {
      draw(side);
    }
    SCOPED_TRACE(base + " -> " + side);
    const std::vector<hunk> hunks = diff_sequences(elements(base), elements(side));
    EXPECT_EQ(apply(base, side, hunks), side);
    for (const hunk& h : hunks) EXPECT_TRUE(h.base_begin < h.base_end || h.side_begin < h.side_end);
    // Elements met once in each sequence anchor the alignment, which a cheapest alignment
    // need not keep; without them, every element kept is kept by every cheapest alignment.
    if (some_element_once_in_each(base, side)) continue;
    const cheapest best = cheapest_alignment(base, side);
    std::size_t i = 0, j = 0;
    for (std::size_t h = 0; h <= hunks.size(); ++h) {
      const std::size_t end = h < hunks.size() ? hunks[h].base_begin : base.size();
      for (; i < end; ++i, ++j) {
        EXPECT_GT(cheapest_alignment(base, side, i, j).cost, best.cost) << "kept " << i;
      }
      if (h < hunks.size()) i = hunks[h].base_end, j = hunks[h].side_end;
    }
    // Where one alignment alone is cheapest, the hunks are its changes.
    if (best.alignments == 1) {
      EXPECT_EQ(edits(hunks), best.cost);
    }
  }
}

// Letters taken as pictures that keep most of their lines when changed: any two unlike ones
// are one changed, for less than deleting one and inserting the other.
class changed_in_place : public bitmaptext::alignment_costs {
 public:
  std::uint32_t deleted(std::size_t) const override { return 2; }
  std::uint32_t inserted(std::size_t) const override { return 2; }
  std::uint32_t changed(std::size_t, std::size_t) const override { return 1; }
};

TEST(SequenceDiff, Hunks) {
  struct diff_case {
    const char* base;
    const char* side;
    std::vector<hunk> hunks;           // letters as lines
    std::vector<hunk> hunks_in_place;  // letters as pictures changed in place
  };
  const diff_case cases[] = {
      {"", "", {}, {}},
      {"ABC", "ABC", {}, {}},
      {"", "AB", {{0, 0, 0, 2}}, {{0, 0, 0, 2}}},
      {"AB", "", {{0, 2, 0, 0}}, {{0, 2, 0, 0}}},
      {"ABCD", "AXCD", {{1, 2, 1, 2}}, {{1, 2, 1, 2, true}}},
      {"ABCD", "ABXCD", {{2, 2, 2, 3}}, {{2, 2, 2, 3}}},
      {"ABCD", "ACD", {{1, 2, 1, 1}}, {{1, 2, 1, 1}}},
      {"ABCDEF", "XYZ", {{0, 6, 0, 3}}, {{0, 6, 0, 3}}},
      // Which of alike elements was deleted is not known: the hunk covers them all.
      {"BAAAC", "BAAC", {{1, 4, 1, 3}}, {{1, 4, 1, 3}}},
      {"AAAA", "AAA", {{0, 4, 0, 3}}, {{0, 4, 0, 3}}},
      // Alike elements changed: as lines, deleted and inserted anywhere among them; as
      // pictures, changed in place.
      {"AAAAAA", "AXAAYA", {{0, 6, 0, 6}}, {{1, 2, 1, 2, true}, {4, 5, 4, 5, true}}},
      // Shifted: changing in place costs more.
      {"ABCDEF", "BCDEFG", {{0, 1, 0, 0}, {6, 6, 5, 6}}, {{0, 1, 0, 0}, {6, 6, 5, 6}}},
  };
  for (const diff_case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " -> " + c.side);
    EXPECT_EQ(diff_sequences(elements(c.base), elements(c.side)), c.hunks);
    EXPECT_EQ(diff_sequences(elements(c.base), elements(c.side), changed_in_place{}),
              c.hunks_in_place);
  }
}

// The merge as a string: what each chunk takes, a conflict as [ours|theirs].
std::string merged(const std::string& base, const std::string& ours, const std::string& theirs,
                   const bitmaptext::alignment_costs& costs) {
  std::string result;
  std::size_t base_at = 0, ours_at = 0, theirs_at = 0;
  for (const merge_chunk& c :
       merge_sequences(elements(base), elements(ours), elements(theirs), costs)) {
    // The chunks cover all three sequences, in order.
    EXPECT_EQ(c.base_begin, base_at);
    EXPECT_EQ(c.ours_begin, ours_at);
    EXPECT_EQ(c.theirs_begin, theirs_at);
    base_at = c.base_end, ours_at = c.ours_end, theirs_at = c.theirs_end;
    const std::string o = ours.substr(c.ours_begin, c.ours_end - c.ours_begin);
    const std::string t = theirs.substr(c.theirs_begin, c.theirs_end - c.theirs_begin);
    const std::string b = base.substr(c.base_begin, c.base_end - c.base_begin);
    switch (c.what) {
      case merge_chunk::kind::unchanged:
        EXPECT_TRUE(o == b && t == b);
        result += b;
        break;
      case merge_chunk::kind::ours:
        EXPECT_EQ(t, b);
        result += o;
        break;
      case merge_chunk::kind::theirs:
        EXPECT_EQ(o, b);
        result += t;
        break;
      case merge_chunk::kind::both_same:
        EXPECT_EQ(o, t);
        result += o;
        break;
      case merge_chunk::kind::conflict:
        EXPECT_NE(o, t);
        result += "[" + o + "|" + t + "]";
        break;
    }
  }
  EXPECT_EQ(base_at, base.size());
  EXPECT_EQ(ours_at, ours.size());
  EXPECT_EQ(theirs_at, theirs.size());
  return result;
}

TEST(ThreeWayMerge, Cases) {
  struct merge_case {
    const char* name;
    const char* base;
    const char* ours;
    const char* theirs;
    const char* merged;           // letters as lines
    const char* merged_in_place;  // letters as pictures changed in place
  };
  const merge_case cases[] = {
      {"nothing changed", "ABCDE", "ABCDE", "ABCDE", "ABCDE", "ABCDE"},
      {"ours alone changed", "ABCDE", "AXCDE", "ABCDE", "AXCDE", "AXCDE"},
      {"theirs alone changed", "ABCDE", "ABCDE", "ABCYE", "ABCYE", "ABCYE"},
      {"apart", "ABCDE", "XBCDE", "ABCDY", "XBCDY", "XBCDY"},
      {"touching changes", "ABCDE", "AXCDE", "ABYDE", "A[XC|BY]DE", "AXYDE"},
      {"deleted next to a change", "ABCDE", "ACDE", "ABYDE", "AYDE", "AYDE"},
      // Which A was deleted is not known, and so neither is whether the X is kept.
      {"one of alike elements deleted, another changed", "BAAAC", "BAAC", "BAXAC", "B[AA|AXA]C",
       "B[AA|AXA]C"},
      {"the same change", "ABCDE", "AXCDE", "AXCDE", "AXCDE", "AXCDE"},
      {"the same change and one more", "ABCDE", "AXCDE", "AXCDY", "AXCDY", "AXCDY"},
      {"overlapping changes", "ABCDE", "AXYDE", "ABZDE", "A[XY|BZ]DE", "A[XY|BZ]DE"},
      {"the same element changed differently", "ABCDE", "AXCDE", "AYCDE", "A[X|Y]CDE", "A[X|Y]CDE"},
      {"deleted and changed", "ABCDE", "ACDE", "AYCDE", "A[|Y]CDE", "A[|Y]CDE"},
      {"deleted on one side", "ABCDE", "ABDE", "ABCDY", "ABDY", "ABDY"},
      {"inserted on one side", "ABCDE", "ABXCDE", "YBCDE", "YBXCDE", "YBXCDE"},
      {"inserted before a change", "ABCDE", "ABXCDE", "ABYDE", "AB[XC|Y]DE", "ABXYDE"},
      {"inserted after a change", "ABCDE", "ABCXDE", "ABYDE", "AB[CX|Y]DE", "ABYXDE"},
      {"inserted inside a change", "ABCDE", "ABXCDE", "AYZDE", "A[BXC|YZ]DE", "A[BXC|YZ]DE"},
      {"both inserted at one place", "ABCDE", "ABXCDE", "ABYCDE", "AB[X|Y]CDE", "AB[X|Y]CDE"},
      {"both inserted the same", "ABCDE", "ABXCDE", "ABXCDE", "ABXCDE", "ABXCDE"},
      {"both added at the end", "AB", "ABX", "ABY", "AB[X|Y]", "AB[X|Y]"},
      {"an empty base", "", "AB", "AC", "[AB|AC]", "[AB|AC]"},
      {"an empty base, the same added", "", "AB", "AB", "AB", "AB"},
      {"everything deleted on one side", "ABC", "", "ABC", "", ""},
      {"alike elements changed in place", "AAAAAA", "AXAAYA", "AAZAAA", "[AXAAYA|AAZAAA]",
       "AXZAYA"},
      {"alike elements changed in the same place", "AAAAAA", "AAXAAA", "AAYAAA", "[AAXAAA|AAYAAA]",
       "AA[X|Y]AAA"},
      {"shifted on one side, changed on the other", "ABCDEFG", "BCDEFGH", "ABCXEFG", "BCXEFGH",
       "BCXEFGH"},
  };
  for (const merge_case& c : cases) {
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (in_place ? ", as pictures" : ", as lines"));
      const bitmaptext::alignment_costs lines;
      const changed_in_place pictures;
      const bitmaptext::alignment_costs& costs = in_place ? pictures : lines;
      const std::string expected = in_place ? c.merged_in_place : c.merged;
      EXPECT_EQ(merged(c.base, c.ours, c.theirs, costs), expected);
      // Ours and theirs swapped, the same merge with each conflict's sides swapped.
      std::string swapped = expected;
      for (std::size_t open = swapped.find('['); open != std::string::npos;
           open = swapped.find('[', open + 1)) {
        const std::size_t bar = swapped.find('|', open), close = swapped.find(']', open);
        swapped.replace(open + 1, close - open - 1,
                        swapped.substr(bar + 1, close - bar - 1) + "|" +
                            swapped.substr(open + 1, bar - open - 1));
      }
      EXPECT_EQ(merged(c.base, c.theirs, c.ours, costs), swapped);
    }
  }
}

}  // namespace
