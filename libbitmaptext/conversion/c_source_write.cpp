// SPDX-License-Identifier: MIT
#include "conversion/c_source_write.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "conversion/buffer_sizes.hpp"
#include "conversion/picture_index.hpp"
#include "format/bitmap_header.hpp"
#include "format/pixel_chars.hpp"
#include "io/io.hpp"
#include "io/whole_input.hpp"
#include "pixels/layouts.hpp"
#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

// What the source's opening comment says of each layout, in the order of byte_layout.
constexpr std::array<const char*, 4> layout_words = {
    "row after row, the leftmost pixel in bit 7 (the file's own layout)",
    "row after row, the leftmost pixel in bit 0 (XBM)",
    "pages of 8 rows, a byte a column, the top row in bit 0, column after column\n"
    "   (SSD1306 and SH1106 page mode); the last page is padded with clear pixels",
    "column after column, each from the top in bytes of 8 rows, the top row in bit 7;\n"
    "   each column's last byte is padded with clear pixels"};

// "0xhh, " for every byte value, padded to eight characters so that each is one copy.
constexpr std::array<std::array<char, 8>, 256> hex_bytes = [] {
  constexpr char digits[] = "0123456789abcdef";
  std::array<std::array<char, 8>, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    table[b] = {'0', 'x', digits[b >> 4], digits[b & 15], ',', ' ', ' ', ' '};
  }
  return table;
}();

// Every byte value's eight pixels, bit 7 first.
constexpr std::array<std::array<char, 8>, 256> drawn_bytes = [] {
  std::array<std::array<char, 8>, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    for (std::size_t bit = 0; bit < 8; ++bit) {
      table[b][bit] = (b >> (7 - bit)) & 1 ? set_pixel : clear_pixel;
    }
  }
  return table;
}();

// A one-byte row's line in two copies of 16: "  0xhh, /* " for each byte value, and its
// pixels drawn with " */" and the newline.
using line_half = std::array<char, 16>;
constexpr std::array<line_half, 256> byte_line_starts = [] {
  std::array<line_half, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    const std::string_view start = "  0x??, /* ";
    std::copy(start.begin(), start.end(), table[b].begin());
    std::copy_n(hex_bytes[b].begin() + 2, 2, table[b].begin() + 4);
  }
  return table;
}();
constexpr std::array<line_half, 256> byte_line_ends = [] {
  std::array<line_half, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    std::copy(drawn_bytes[b].begin(), drawn_bytes[b].end(), table[b].begin());
    const std::string_view end = " */\n";
    std::copy(end.begin(), end.end(), table[b].begin() + 8);
  }
  return table;
}();

// The complete pictures at the start of a file held whole, one after another.
struct pictures_in {
  const std::uint8_t* file;
  std::size_t end;  // where they end

  // Calls each(index, header, body) for each picture.
  template <class Each>
  void for_each(Each each) const {
    std::size_t index = 0;
    each_picture(file, end, [&](const picture_place& place) {
      each(index++, place.header, file + place.body());
    });
  }
};

// Finds where the pictures end, and whether that is the end of the file.
pictures_in find_pictures(const std::uint8_t* file, std::size_t size, c_source_written& written,
                          std::uint64_t& count) {
  count = 0;
  const picture_end end = each_picture(file, size, [&](const picture_place&) { ++count; });
  if (!end.whole()) written = {{}, false, end};
  return {file, static_cast<std::size_t>(end.offset)};
}

// Text at p; where it ends.
char* text_at(char* p, std::string_view text) {
  return std::copy(text.begin(), text.end(), p);
}

// n in decimal at p, the small numbers of headers without a call; where it ends.
char* decimal(char* p, std::uint64_t n) {
  if (n < 10) {
    *p = static_cast<char>('0' + n);
    return p + 1;
  }
  if (n < 100) {
    p[0] = static_cast<char>('0' + n / 10), p[1] = static_cast<char>('0' + n % 10);
    return p + 2;
  }
  return std::to_chars(p, p + 20, n).ptr;
}

// A number that grows by small steps, a picture's index or offset, kept as its decimal text:
// adding carries through the digits, and writing it is a copy of fixed size.
class decimal_counter {
 public:
  void add(std::uint64_t n) {
    std::size_t at = last;
    for (unsigned carry = 0; n > 0 || carry > 0; n /= 10) {
      const unsigned old = at >= first_ ? static_cast<unsigned>(text_[at] - '0') : 0;
      unsigned digit = old + static_cast<unsigned>(n % 10) + carry;
      carry = digit >= 10 ? 1 : 0;
      digit -= 10 * carry;
      text_[at] = static_cast<char>('0' + digit);
      first_ = std::min(first_, at);
      --at;
    }
  }
  // The text at p, which has room for 20 characters more; where it ends.
  char* write(char* p) const {
    std::memcpy(p, text_.data() + first_, 20);
    return p + (last + 1 - first_);
  }

 private:
  static constexpr std::size_t last = 19;  // the units; a 64-bit number has at most 20 digits
  std::array<char, 40> text_{"00000000000000000000"};  // and room to copy 20 from any digit
  std::size_t first_ = last;
};

void put(output_stream& out, std::string_view text) {
  out.write(text.data(), text.size());
}

void put_number(output_stream& out, std::uint64_t n) {
  char* p = out.reserve(20);
  out.commit(static_cast<std::size_t>(std::to_chars(p, p + 20, n).ptr - p));
}

void put_names(output_stream& out, const c_source_options& options, std::string_view before,
               std::string_view suffix, std::string_view after) {
  put(out, before), put(out, options.name), put(out, suffix), put(out, after);
}

void write_opening(output_stream& out, const c_source_options& options) {
  put(out, "/* Pictures as C arrays, their bytes in the layout \"");
  put(out, layout_name(options.layout));
  put(out, "\":\n   ");
  put(out, layout_words[static_cast<std::size_t>(options.layout)]);
  put_names(out, options, ".\n   ", "_bytes",
            ": the pictures' bytes, one picture after another, their rows drawn.\n"
            "   ");
  put_names(out, options, "", "_pictures[i]",
            ": picture i's rows, bytes a row (8 pixels a byte), where its\n"
            "   bytes start in ");
  put_names(out, options, "", "_bytes", ", and the eight words of its header in the file.\n   ");
  put_names(out, options, "", "_count", ": how many pictures there are.\n");
  put(out,
      "   Written by bitmaptext carray. bitmaptext uncarray writes the file back from the\n"
      "   layout, the table, the count and the bytes; it reads no comment. */\n\n");
  put_names(out, options, "struct ", "_picture",
            " {\n"
            "  unsigned short rows;      /* header[1] */\n"
            "  unsigned short row_bytes; /* header[2] */\n");
  put_names(out, options, "  unsigned long offset;     /* where its bytes start in ", "_bytes",
            " */\n  unsigned short header[8];\n};\n\n");
  put_names(out, options, "extern const char ", "_layout", "[];\n");
  put_names(out, options, "extern const unsigned long ", "_count", ";\n");
  put_names(out, options, "extern const struct ", "_picture", " ");
  put_names(out, options, "", "_pictures", "[];\n");
  put_names(out, options, "extern const unsigned char ", "_bytes", "[];\n\n");
  put_names(out, options, "const char ", "_layout", "[] = \"");
  put(out, layout_name(options.layout));
  put(out, "\";\n");
}

// One line of bytes, and the row drawn beside it when there is one (row is null otherwise).
void write_line(output_stream& out, const std::uint8_t* bytes, const std::uint8_t* row,
                std::size_t row_bytes) {
  const std::size_t length = 2 + 6 * row_bytes + (row ? 3 + 8 * row_bytes + 4 : 0);
  if (out.capacity() >= length) {
    char* const line = out.reserve(length);
    char* p = line;
    *p++ = ' ', *p++ = ' ';
    for (std::size_t i = 0; i < row_bytes; ++i, p += 6) {
      std::memcpy(p, hex_bytes[bytes[i]].data(), 5);
      p[5] = ' ';
    }
    if (row) {
      text_at(p, "/* ");
      expand_bytes(row, row_bytes, p + 3);
      text_at(p + 3 + 8 * row_bytes, " */\n");
    } else {
      p[-1] = '\n';
    }
    out.commit(length);
    return;
  }
  // A line longer than the whole buffer goes in pieces.
  put(out, "  ");
  for (std::size_t i = 0; i < row_bytes; ++i) {
    out.write(hex_bytes[bytes[i]].data(), 5);
    if (row || i + 1 < row_bytes) out.put(' ');
  }
  if (!row) return out.put('\n');
  put(out, "/* ");
  const std::size_t piece = std::max<std::size_t>(out.capacity() / 8, 1);
  for (std::size_t at = 0; at < row_bytes; at += piece) {
    const std::size_t n = std::min(piece, row_bytes - at);
    expand_bytes(row + at, n, out.reserve(8 * n));
    out.commit(8 * n);
  }
  put(out, " */\n");
}

// The longest comment before a picture's bytes.
constexpr std::size_t picture_comment_room = 120;

// "  /* 65: 16 rows of 1 byte, from byte 1040 */" and the newline, at p; where it ends.
char* picture_comment(char* p, const decimal_counter& index, std::size_t rows,
                      std::size_t row_bytes, const decimal_counter& offset) {
  const auto text = [&](std::string_view words) {
    std::memcpy(p, words.data(), words.size());
    p += words.size();
  };
  const auto number = [&](std::uint64_t n) { p = decimal(p, n); };
  text("  /* ");
  p = index.write(p);
  text(": ");
  number(rows);
  text(rows == 1 ? " row of " : " rows of ");
  number(row_bytes);
  text(row_bytes == 1 ? " byte, from byte " : " bytes, from byte ");
  p = offset.write(p);
  text(" */\n");
  return p;
}

// A line of bytes, and the row drawn beside it when there is one, at p, which has room for
// four characters more; where it ends.
char* line_of_bytes(char* p, const std::uint8_t* bytes, const std::uint8_t* row,
                    std::size_t row_bytes) {
  if (row_bytes == 1 && row != nullptr) {
    std::memcpy(p, byte_line_starts[bytes[0]].data(), 16);
    std::memcpy(p + 11, byte_line_ends[row[0]].data(), 16);
    return p + 23;
  }
  *p++ = ' ', *p++ = ' ';
  for (std::size_t i = 0; i < row_bytes; ++i, p += 6) std::memcpy(p, hex_bytes[bytes[i]].data(), 8);
  if (row == nullptr) {
    p[-1] = '\n';
    return p;
  }
  p = text_at(p, "/* ");
  for (std::size_t i = 0; i < row_bytes; ++i, p += 8) std::memcpy(p, drawn_bytes[row[i]].data(), 8);
  return text_at(p, " */\n");
}

void write_picture(output_stream& out, const decimal_counter& index, const bitmap_header& header,
                   const decimal_counter& offset, const std::uint8_t* body, byte_layout layout,
                   std::vector<std::uint8_t>& scratch) {
  const std::size_t rows = header.row_count(), row_bytes = header.row_bytes();
  const auto size = static_cast<std::size_t>(layout_size(layout, rows, row_bytes));
  const std::uint8_t* bytes = body;
  if (layout != byte_layout::rows) {
    scratch.resize(size);
    to_layout(layout, body, rows, row_bytes, scratch.data());
    bytes = scratch.data();
  }
  const std::size_t lines = row_bytes == 0 ? 0 : size / row_bytes;
  // A picture whose text fits the buffer is written in one piece, the usual case.
  const std::uint64_t text = picture_comment_room + std::uint64_t{lines} * (9 + 14 * row_bytes) + 4;
  if (text <= out.capacity()) {
    char* const start = out.reserve(static_cast<std::size_t>(text));
    char* p = picture_comment(start, index, rows, row_bytes, offset);
    for (std::size_t line = 0; line < lines; ++line) {
      p = line_of_bytes(p, bytes + line * row_bytes,
                        line < rows ? body + line * row_bytes : nullptr, row_bytes);
    }
    out.commit(static_cast<std::size_t>(p - start));
    return;
  }
  char* const start = out.reserve(picture_comment_room);
  out.commit(
      static_cast<std::size_t>(picture_comment(start, index, rows, row_bytes, offset) - start));
  for (std::size_t line = 0; line < lines && !out.failed(); ++line) {
    write_line(out, bytes + line * row_bytes, line < rows ? body + line * row_bytes : nullptr,
               row_bytes);
  }
}

void write_table(output_stream& out, const c_source_options& options, const pictures_in& pictures,
                 std::uint64_t count) {
  put_names(out, options, "const unsigned long ", "_count", " = ");
  put_number(out, count);
  put(out, ";\n\n");
  put_names(out, options, "const struct ", "_picture", " ");
  put_names(out, options, "", "_pictures", "[] = {\n  /* rows, row_bytes, offset, header */\n");
  std::uint64_t offset = 0;
  decimal_counter offset_text, index_text;
  pictures.for_each([&](std::size_t, const bitmap_header& header, const std::uint8_t*) {
    // Three numbers of at most 20 digits, eight of 5, and what is between them.
    char* const line = out.reserve(160);
    char* p = line;
    *p++ = ' ', *p++ = ' ', *p++ = '{';
    p = decimal(p, header.row_count());
    *p++ = ',', *p++ = ' ';
    p = decimal(p, header.row_bytes());
    *p++ = ',', *p++ = ' ';
    p = offset_text.write(p);
    p = text_at(p, ", {");
    for (std::size_t w = 0; w < header_words; ++w) {
      if (w != 0) *p++ = ',', *p++ = ' ';
      p = decimal(p, header.words[w]);
    }
    p = text_at(p, "}}, /* ");
    p = index_text.write(p);
    p = text_at(p, " */\n");
    out.commit(static_cast<std::size_t>(p - line));
    const std::uint64_t size = layout_size(options.layout, header.row_count(), header.row_bytes());
    offset += size;
    offset_text.add(size);
    index_text.add(1);
  });
  if (count == 0) {
    put(out, "  {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}} /* no pictures: C has no empty arrays */\n");
  }
  put(out, "};\n\n");
  put_names(out, options, "const unsigned char ", "_bytes", "[] = {\n");
  if (offset == 0) put(out, "  0 /* no bytes: C has no empty arrays */\n");
}

}  // namespace

bool is_c_identifier(std::string_view name) {
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (name.empty() || !letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

std::string c_identifier_from(std::string_view file_name) {
  while (file_name.size() > 1 && file_name.back() == '/') file_name.remove_suffix(1);
  if (const std::size_t slash = file_name.rfind('/'); slash != std::string_view::npos) {
    file_name.remove_prefix(slash + 1);
  }
  std::string name;
  for (const char c : file_name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += kept ? c : '_';
  }
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name.insert(0, "pictures_");
  return name;
}

c_source_written write_c_source(int in_fd, int out_fd, const c_source_options& options) {
  // Held whole, since the table that comes first says where the pictures end.
  whole_input in(in_fd, options.io.read_call, {});
  if (const int error = in.read_all()) return {failure::read(error), true, {}};
  // The table comes before the bytes, so that a reader can check each picture's bytes as
  // it reads them: where the pictures end is found first.
  c_source_written written;
  std::uint64_t count = 0;
  const pictures_in pictures =
      find_pictures(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), written, count);
  output_stream out(
      out_fd, options.io.write ? std::max<std::size_t>(options.io.write, 256) : decode_write_size,
      options.io.write_call);
  write_opening(out, options);
  write_table(out, options, pictures, count);
  std::vector<std::uint8_t> scratch;
  decimal_counter offset, index;
  pictures.for_each([&](std::size_t, const bitmap_header& header, const std::uint8_t* body) {
    if (out.failed()) return;
    write_picture(out, index, header, offset, body, options.layout, scratch);
    offset.add(layout_size(options.layout, header.row_count(), header.row_bytes()));
    index.add(1);
  });
  put(out, "};\n");
  if (!out.flush()) return {failure::write(out.error()), true, {}};
  return written;
}

}  // namespace bitmaptext
