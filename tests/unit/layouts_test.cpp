// SPDX-License-Identifier: MIT
// The byte layouts of display controllers: small pictures with their bytes in each layout,
// worked out by hand from the layouts' rules, both ways; many shapes and widths against a
// pixel-by-pixel form of the rules, both ways; and the pixels outside a picture that a
// layout's bits find.
#include "pixels/layouts.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using bitmaptext::byte_layout;
using bytes = std::vector<std::uint8_t>;

struct layout_case {
  const char* what;
  std::size_t rows, row_bytes;
  bytes picture;  // in the stream's rows
  bytes rows_lsb, pages, columns, columns_lsb;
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
     {0x80, 0x80, 0, 0, 0, 0, 0, 0x40},
     {0x01, 0x01, 0, 0, 0, 0, 0, 0x02}},
    // Eight rows of #......., then ########: a second page, and a second byte a column,
    // each holding one row.
    {"nine rows: a band and one row",
     9,
     1,
     {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF},
     {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF},
     {0xFF, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
     {0xFF, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80},
     {0xFF, 0x01, 0, 0x01, 0, 0x01, 0, 0x01, 0, 0x01, 0, 0x01, 0, 0x01, 0, 0x01}},
    // ...#..#...##.#..: columns 3, 6, 10, 11 and 13 of 16.
    {"one row of two bytes",
     1,
     2,
     {0x12, 0x34},
     {0x48, 0x2C},
     {0, 0, 0, 0x01, 0, 0, 0x01, 0, 0, 0, 0x01, 0x01, 0, 0x01, 0, 0},
     {0, 0, 0, 0x80, 0, 0, 0x80, 0, 0, 0, 0x80, 0x80, 0, 0x80, 0, 0},
     {0, 0, 0, 0x01, 0, 0, 0x01, 0, 0, 0, 0x01, 0x01, 0, 0x01, 0, 0}},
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
      0x01},
     {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40,
      0x80}},
    {"no rows", 0, 3, {}, {}, {}, {}, {}},
    {"rows without bytes", 3, 0, {}, {}, {}, {}, {}},
};

bitmaptext::picture_shape shape_of(const layout_case& c) {
  return bitmaptext::full_width(c.rows, c.row_bytes);
}

bytes in_layout(byte_layout layout, const bytes& picture, const bitmaptext::picture_shape& shape) {
  bytes out(bitmaptext::layout_size(layout, shape) + 1, 0xEE);
  bitmaptext::layout_of(layout).to(picture.data(), shape, out.data());
  EXPECT_EQ(out.back(), 0xEE) << "written past the layout's size";
  out.pop_back();
  return out;
}

bytes from_layout(byte_layout layout, const bytes& laid, const bitmaptext::picture_shape& shape) {
  bytes back(shape.rows * shape.row_bytes + 1, 0xEE);
  bitmaptext::layout_of(layout).from(laid.data(), shape, back.data());
  EXPECT_EQ(back.back(), 0xEE) << "written past the rows";
  back.pop_back();
  return back;
}

std::vector<std::pair<byte_layout, bytes>> every_layout(const layout_case& c) {
  return {{byte_layout::rows, c.picture},
          {byte_layout::rows_lsb, c.rows_lsb},
          {byte_layout::pages, c.pages},
          {byte_layout::columns, c.columns},
          {byte_layout::columns_lsb, c.columns_lsb}};
}

TEST(Layouts, PicturesTakeTheBytesOfEachLayoutAndComeBack) {
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [layout, laid] : every_layout(c)) {
      SCOPED_TRACE(bitmaptext::layout_name(layout));
      EXPECT_EQ(in_layout(layout, c.picture, shape_of(c)), laid);
      EXPECT_EQ(from_layout(layout, laid, shape_of(c)), c.picture);
      EXPECT_EQ(bitmaptext::first_stray_pixel(layout, laid.data(), shape_of(c)),
                bitmaptext::no_stray_pixel);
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
        stray{byte_layout::columns, 7, 0x20}, stray{byte_layout::columns, 2, 0x01},
        stray{byte_layout::columns_lsb, 7, 0x04}, stray{byte_layout::columns_lsb, 1, 0x80}}) {
    SCOPED_TRACE(bitmaptext::layout_name(s.layout));
    bytes laid = s.layout == byte_layout::pages     ? c.pages
                 : s.layout == byte_layout::columns ? c.columns
                                                    : c.columns_lsb;
    laid[s.at] |= s.bit;
    EXPECT_EQ(bitmaptext::first_stray_pixel(s.layout, laid.data(), shape_of(c)), s.at);
  }
}

TEST(Layouts, NamesAreTheOptionsOwn) {
  for (const bitmaptext::layout_record& r : bitmaptext::layouts()) {
    ASSERT_TRUE(bitmaptext::layout_named(r.name));
    EXPECT_EQ(bitmaptext::layout_named(r.name), r.layout);
    EXPECT_EQ(&bitmaptext::layout_of(r.layout), &r);
  }
  EXPECT_EQ(bitmaptext::layouts().size(), 5U);
  EXPECT_EQ(bitmaptext::layout_named("columns-lsb"), byte_layout::columns_lsb);
  EXPECT_FALSE(bitmaptext::layout_named("Rows"));
  EXPECT_FALSE(bitmaptext::layout_named(""));
}

// Every shape up to 17 rows of 3 bytes and every width they hold, random pixels within the
// width: each layout's bytes against its rule applied a pixel at a time, both ways, and a
// pixel set outside the picture found at its byte.
TEST(Layouts, AgreeWithThePixelRuleOnManyShapesAndWidths) {
  std::uint32_t seed = 7;
  const auto random_byte = [&] {
    seed = seed * 1103515245 + 12345;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (std::size_t rows = 0; rows <= 17; ++rows) {
    for (std::size_t row_bytes = 0; row_bytes <= 3; ++row_bytes) {
      for (std::size_t width = row_bytes == 0 ? 0 : 1; width <= 8 * row_bytes; ++width) {
        bytes picture(rows * row_bytes);
        for (std::size_t i = 0; i < picture.size(); ++i) {
          const std::size_t x = 8 * (i % row_bytes);
          const unsigned inside = x >= width       ? 0
                                  : width - x >= 8 ? 0xFF
                                                   : 0xFF << (8 - (width - x));
          picture[i] = static_cast<std::uint8_t>(random_byte() & inside);
        }
        const auto pixel = [&](std::size_t x, std::size_t y) {
          return (picture[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
        };
        const std::size_t bands = (rows + 7) / 8;
        bytes rows_lsb(picture.size()), pages(width * bands), columns(width * bands),
            columns_lsb(width * bands);
        for (std::size_t y = 0; y < rows; ++y) {
          for (std::size_t x = 0; x < width; ++x) {
            const auto p = static_cast<unsigned>(pixel(x, y));
            rows_lsb[y * row_bytes + x / 8] |= static_cast<std::uint8_t>(p << (x % 8));
            pages[y / 8 * width + x] |= static_cast<std::uint8_t>(p << (y % 8));
            columns[x * bands + y / 8] |= static_cast<std::uint8_t>(p << (7 - y % 8));
            columns_lsb[x * bands + y / 8] |= static_cast<std::uint8_t>(p << (y % 8));
          }
        }
        const layout_case c{"", rows, row_bytes, picture, rows_lsb, pages, columns, columns_lsb};
        const bitmaptext::picture_shape shape{rows, row_bytes, width};
        SCOPED_TRACE(testing::Message()
                     << rows << " rows of " << row_bytes << ", " << width << " wide");
        for (const auto& [layout, laid] : every_layout(c)) {
          SCOPED_TRACE(bitmaptext::layout_name(layout));
          ASSERT_EQ(in_layout(layout, picture, shape), laid);
          ASSERT_EQ(from_layout(layout, laid, shape), picture);
          ASSERT_EQ(bitmaptext::first_stray_pixel(layout, laid.data(), shape),
                    bitmaptext::no_stray_pixel);
          // Every bit of every byte that the rule leaves clear is outside the picture.
          for (std::size_t k = 0; k < laid.size(); ++k) {
            const unsigned bits = bitmaptext::layout_of(layout).picture_bits(k, shape);
            for (unsigned bit = 0; bit < 8; ++bit) {
              if ((bits >> bit & 1) != 0) continue;
              bytes stray = laid;
              stray[k] = static_cast<std::uint8_t>(stray[k] | 1U << bit);
              ASSERT_EQ(bitmaptext::first_stray_pixel(layout, stray.data(), shape), k);
            }
          }
        }
      }
    }
  }
}

}  // namespace
