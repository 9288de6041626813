// SPDX-License-Identifier: MIT
// The byte layouts of display controllers: small pictures with their bytes in each layout,
// worked out by hand from the layouts' rules, both ways; many shapes against a
// pixel-by-pixel form of the rules; and the pixels below a picture that a padded layout finds.
#include "pixels/layouts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "format/byte_layout.hpp"

namespace {

using bitmaptext::byte_layout;
using bytes = std::vector<std::uint8_t>;

struct layout_case {
  const char* what;
  std::size_t rows, row_bytes;
  bytes picture;  // in the stream's rows
  bytes rows_lsb, pages, columns;
};

const layout_case cases[] = {
    // ##......
    // .......#
    // Columns 0 and 1 hold row 0, column 7 row 1: bits 0 and 1 in pages, 7 and 6 in columns.
    {"two rows of a byte",
     2,
     1,
     {0xC0, 0x01},
     {0x03, 0x80},
     {0x01, 0x01, 0, 0, 0, 0, 0, 0x02},
     {0x80, 0x80, 0, 0, 0, 0, 0, 0x40}},
    // Eight rows of #......., then ########: a second page, and a second byte a column,
    // each holding one row.
    {"nine rows: a band and one row",
     9,
     1,
     {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF},
     {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},
     {0xFF, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
     {0xFF, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80}},
    // ...#..#...##.#..: columns 3, 6, 10, 11 and 13 of 16.
    {"one row of two bytes",
     1,
     2,
     {0x12, 0x34},
     {0x48, 0x2C},
     {0, 0, 0, 0x01, 0, 0, 0x01, 0, 0, 0, 0x01, 0x01, 0, 0x01, 0, 0},
     {0, 0, 0, 0x80, 0, 0, 0x80, 0, 0, 0, 0x80, 0x80, 0, 0x80, 0, 0}},
    // A band of 8 rows, row k with columns k and 8 + k set.
    {"two diagonals side by side",
     8,
     2,
     {0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01,
      0x01},
     {0x01, 0x01, 0x02, 0x02, 0x04, 0x04, 0x08, 0x08, 0x10, 0x10, 0x20, 0x20, 0x40, 0x40, 0x80,
      0x80},
     {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40,
      0x80},
     {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02,
      0x01}},
    {"no rows", 0, 3, {}, {}, {}, {}},
    {"rows without bytes", 3, 0, {}, {}, {}, {}},
};

bytes in_layout(byte_layout layout, const layout_case& c) {
  bytes out(bitmaptext::layout_size(layout, c.rows, c.row_bytes) + 1, 0xEE);
  bitmaptext::to_layout(layout, c.picture.data(), c.rows, c.row_bytes, out.data());
  EXPECT_EQ(out.back(), 0xEE) << "written past the layout's size";
  out.pop_back();
  return out;
}

TEST(Layouts, PicturesTakeTheBytesOfEachLayout) {
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(in_layout(byte_layout::rows, c), c.picture);
    EXPECT_EQ(in_layout(byte_layout::rows_lsb, c), c.rows_lsb);
    EXPECT_EQ(in_layout(byte_layout::pages, c), c.pages);
    EXPECT_EQ(in_layout(byte_layout::columns, c), c.columns);
  }
}

TEST(Layouts, BytesInEachLayoutGiveThePictureBack) {
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [layout, laid] :
         {std::pair{byte_layout::rows, c.picture}, std::pair{byte_layout::rows_lsb, c.rows_lsb},
          std::pair{byte_layout::pages, c.pages}, std::pair{byte_layout::columns, c.columns}}) {
      SCOPED_TRACE(bitmaptext::layout_name(layout));
      bytes back(c.picture.size());
      EXPECT_EQ(bitmaptext::from_layout(layout, laid.data(), c.rows, c.row_bytes, back.data()),
                bitmaptext::no_stray_pixel);
      EXPECT_EQ(back, c.picture);
    }
  }
}

TEST(Layouts, APixelBelowThePictureIsFoundInThePaddedLayouts) {
  // Two rows of a byte: its bytes of a page and of a column hold six rows more.
  const layout_case& c = cases[0];
  struct stray {
    byte_layout layout;
    std::size_t at;
    std::uint8_t bit;
  };
  for (const stray& s :
       {stray{byte_layout::pages, 5, 0x04}, stray{byte_layout::pages, 0, 0x80},
        stray{byte_layout::columns, 7, 0x20}, stray{byte_layout::columns, 2, 0x01}}) {
    SCOPED_TRACE(bitmaptext::layout_name(s.layout));
    bytes laid = s.layout == byte_layout::pages ? c.pages : c.columns;
    laid[s.at] |= s.bit;
    bytes back(c.picture.size());
    EXPECT_EQ(bitmaptext::from_layout(s.layout, laid.data(), c.rows, c.row_bytes, back.data()),
              s.at);
  }
}

TEST(Layouts, NamesAreTheOptionsOwn) {
  for (const std::string_view name : bitmaptext::layout_names()) {
    ASSERT_TRUE(bitmaptext::layout_named(name));
    EXPECT_EQ(bitmaptext::layout_name(*bitmaptext::layout_named(name)), name);
  }
  EXPECT_EQ(bitmaptext::layout_named("rows-lsb"), byte_layout::rows_lsb);
  EXPECT_FALSE(bitmaptext::layout_named("Rows"));
  EXPECT_FALSE(bitmaptext::layout_named(""));
}

// Every shape up to 17 rows of 3 bytes, random pixels: the kernel's bytes against each
// layout's rule applied a pixel at a time.
TEST(Layouts, AgreeWithThePixelRuleOnManyShapes) {
  std::uint32_t seed = 7;
  const auto random_byte = [&] {
    seed = seed * 1103515245 + 12345;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (std::size_t rows = 0; rows <= 17; ++rows) {
    for (std::size_t row_bytes = 0; row_bytes <= 3; ++row_bytes) {
      bytes picture(rows * row_bytes);
      for (auto& b : picture) b = random_byte();
      const auto pixel = [&](std::size_t x, std::size_t y) {
        return (picture[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
      };
      const std::size_t width = 8 * row_bytes, bands = (rows + 7) / 8;
      bytes pages(width * bands), columns(width * bands);
      for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
          pages[y / 8 * width + x] |= static_cast<std::uint8_t>(pixel(x, y) << (y % 8));
          columns[x * bands + y / 8] |= static_cast<std::uint8_t>(pixel(x, y) << (7 - y % 8));
        }
      }
      const layout_case c{"", rows, row_bytes, picture, {}, pages, columns};
      SCOPED_TRACE(testing::Message() << rows << " rows of " << row_bytes);
      EXPECT_EQ(in_layout(byte_layout::pages, c), pages);
      EXPECT_EQ(in_layout(byte_layout::columns, c), columns);
    }
  }
}

}  // namespace
