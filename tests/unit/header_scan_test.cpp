// SPDX-License-Identifier: MIT
#include "format/header_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bitmaptext {
namespace {

using outcome = header_scanner::outcome;

// The values are checked for failing lines too: they are the numbers completed before the scan
// stopped.
struct scan_case {
  std::string line;
  outcome expected;
  std::vector<std::int32_t> values;  // the numbers found, in order
};

// A sign ends the number before it, so "5-6+7" holds three. After the eighth number the rest of
// the line is not looked at, which is why "8x" passes while an x in fourth place leaves three
// numbers. A number outside 32 bits is not counted: 2147483648 in last place leaves seven found.
// The line with a NUL inside needs its length, 16, or it would end at the 4.
const scan_case cases[] = {
    {"16 2 2 1 2 3 4 5", outcome::complete, {16, 2, 2, 1, 2, 3, 4, 5}},
    {"  7   1 1 0 0 0 0 0 trailing", outcome::complete, {7, 1, 1, 0, 0, 0, 0, 0}},
    {"-1 0 0 65535 65536 1 -2 256", outcome::complete, {-1, 0, 0, 65535, 65536, 1, -2, 256}},
    // A run of white space, or none, before each number; signs on either side.
    {"\t1\r2\v3\f4 +5-6+7 -8", outcome::complete, {1, 2, 3, 4, 5, -6, 7, -8}},
    {"1 2 3 4 5 6 7 8 9 10", outcome::complete, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"1 2 3 4 5 6 7 8x", outcome::complete, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"0000000000000000000012 0 0 0 0 0 0 -0", outcome::complete, {12, 0, 0, 0, 0, 0, 0, 0}},
    {"2147483647 -2147483648 0 0 0 0 0 0",
     outcome::complete,
     {2147483647, -2147483647 - 1, 0, 0, 0, 0, 0, 0}},
    {"", outcome::too_few_numbers, {}},
    {"1 2 3", outcome::too_few_numbers, {1, 2, 3}},
    {"1 2 3 x 5 6 7 8", outcome::too_few_numbers, {1, 2, 3}},
    {"1 2 3 - 4 5 6 7 8", outcome::too_few_numbers, {1, 2, 3}},
    {"1 2 3 4 5 6 7 +", outcome::too_few_numbers, {1, 2, 3, 4, 5, 6, 7}},
    {std::string("1 2 3 4\0 5 6 7 8", 16), outcome::too_few_numbers, {1, 2, 3, 4}},
    {"1 2 3 4 5 6 7 2147483648", outcome::out_of_range, {1, 2, 3, 4, 5, 6, 7}},
    {"1 -2147483649 3 4 5 6 7 8", outcome::out_of_range, {1}},
    {"99999999999999999999999999 2 3 4 5 6 7 8", outcome::out_of_range, {}},
};

// Copies just the first found() entries, so what the others hold after a short or failed scan does
// not matter to the comparison.
std::vector<std::int32_t> found(const header_scanner& scan) {
  return {scan.numbers().values.begin(),
          scan.numbers().values.begin() + static_cast<long>(scan.found())};
}

TEST(HeaderScan, WholeLine) {
  for (const scan_case& c : cases) {
    header_scanner scan;
    scan.feed(c.line.data(), c.line.size());
    EXPECT_EQ(scan.finish(), c.expected) << c.line;
    EXPECT_EQ(found(scan), c.values) << c.line;
  }
}

// The line may arrive in pieces that split numbers and runs of white space anywhere.
TEST(HeaderScan, OneCharacterAtATime) {
  for (const scan_case& c : cases) {
    header_scanner scan;
    // The sign and the digits so far must carry over between calls: "-1" comes as two. Each
    // character sits in the loop's own variable, so nothing may point back to an earlier one. An
    // empty line is never fed at all, and finish() must still report too few numbers.
    for (char ch : c.line) scan.feed(&ch, 1);
    EXPECT_EQ(scan.finish(), c.expected) << c.line;
    EXPECT_EQ(found(scan), c.values) << c.line;
  }
}

}  // namespace
}  // namespace bitmaptext
