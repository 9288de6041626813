// SPDX-License-Identifier: MIT
#include "c_source/writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "conversion/buffer_sizes.hpp"
#include "conversion/picture_index.hpp"
#include "format/bitmap_header.hpp"
#include "format/c_source_lines.hpp"
#include "format/pixel_chars.hpp"
#include "io/io.hpp"
#include "io/whole_input.hpp"

namespace bitmaptext {
namespace {

namespace lines = c_source_lines;

// "0xhh, " for every byte value, padded to eight characters so that each is one copy.
constexpr std::array<std::array<char, 8>, 256> hex_bytes = [] {
  constexpr char digits[] = "0123456789abcdef";
  std::array<std::array<char, 8>, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    std::array<char, 8>& text = table[b];
    std::copy(lines::byte_start.begin(), lines::byte_start.end(), text.begin());
    text[2] = digits[b >> 4], text[3] = digits[b & 15];
    std::copy(lines::after_byte.begin(), lines::after_byte.end(), text.begin() + 4);
    text[6] = text[7] = ' ';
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

// A one-byte row's line in two copies of 16: its start to the drawing for each byte value,
// and its pixels drawn with the end of the line.
using line_half = std::array<char, 16>;
constexpr std::size_t drawing_at =
    lines::indent.size() + lines::byte_text + lines::drawing_start.size();
static_assert(drawing_at <= 16 && 8 + lines::drawing_end.size() <= 16);
constexpr std::array<line_half, 256> byte_line_starts = [] {
  std::array<line_half, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    char* p = std::copy(lines::indent.begin(), lines::indent.end(), table[b].begin());
    p = std::copy_n(hex_bytes[b].begin(), lines::byte_text, p);
    std::copy(lines::drawing_start.begin(), lines::drawing_start.end(), p);
  }
  return table;
}();
constexpr std::array<line_half, 256> byte_line_ends = [] {
  std::array<line_half, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) {
    std::copy(drawn_bytes[b].begin(), drawn_bytes[b].end(), table[b].begin());
    std::copy(lines::drawing_end.begin(), lines::drawing_end.end(), table[b].begin() + 8);
  }
  return table;
}();

// The pictures of a file held whole, one after another, all complete.
struct pictures_in {
  const std::uint8_t* file;
  std::size_t end = 0;  // where they end
  std::uint64_t count = 0;

  // Calls each(header, body) for each picture.
  template <class Each>
  void for_each(Each each) const {
    each_picture(file, end,
                 [&](const picture_place& place) { each(place.header, file + place.body()); });
  }
};

// The pictures of a file, or where they stop when they do before its end.
pictures_in find_pictures(const std::uint8_t* file, std::size_t size, c_source_written& written) {
  pictures_in pictures{file};
  const picture_end end = each_picture(file, size, [&](const picture_place&) { ++pictures.count; });
  if (!end.whole()) written.what = c_source_written::problem::not_pictures, written.end = end;
  pictures.end = static_cast<std::size_t>(end.offset);
  return pictures;
}

// Unsigned numbers, each in 32 bits, or in 64 where they may not fit in 32: offsets in a
// file held whole and counts of its pictures fit in 32 bits when the file is under 4 GiB.
class numbers {
 public:
  explicit numbers(bool wide) : is_wide_(wide) {}

  std::size_t size() const { return is_wide_ ? wide_.size() : narrow_.size(); }
  std::uint64_t operator[](std::size_t i) const { return is_wide_ ? wide_[i] : narrow_[i]; }
  void set(std::size_t i, std::uint64_t n) {
    if (is_wide_) {
      wide_[i] = n;
    } else {
      narrow_[i] = static_cast<std::uint32_t>(n);
    }
  }
  void push_back(std::uint64_t n) {
    if (is_wide_) {
      wide_.push_back(n);
    } else {
      narrow_.push_back(static_cast<std::uint32_t>(n));
    }
  }
  void reserve(std::size_t count) {
    if (is_wide_) {
      wide_.reserve(count);
    } else {
      narrow_.reserve(count);
    }
  }
  // `count` zeros in place of what is held.
  void assign_zeros(std::size_t count) {
    if (is_wide_) {
      wide_.assign(count, 0);
    } else {
      narrow_.assign(count, 0);
    }
  }

 private:
  bool is_wide_;
  std::vector<std::uint32_t> narrow_;
  std::vector<std::uint64_t> wide_;
};

// A header's 16 bytes as two numbers, the first byte highest: they sort as the bytes do,
// without a call to compare them.
std::pair<std::uint64_t, std::uint64_t> sort_key(const std::uint8_t* header) {
  const auto big_endian = [](const std::uint8_t* bytes) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < 8; ++i) n = n << 8 | bytes[i];
    return n;
  };
  return {big_endian(header), big_endian(header + 8)};
}

// The distinct headers of a file in the order they first come: a font may have a header for
// every glyph. Each is kept as where it lies in the file, which is held whole. While each new
// header's bytes sort after those of the one before, as a font's glyphs do in the order of
// their codes, it is new without a look-up, and no table of them is kept. The first that does
// not brings a hash table of them all: open addressing in a table of their indexes from 1
// (0: a free slot), kept at most three quarters full.
class header_set {
 public:
  header_set(const std::uint8_t* file, std::size_t size)
      : file_(file),
        offsets_(size > std::numeric_limits<std::uint32_t>::max()),
        slots_(size > std::numeric_limits<std::uint32_t>::max()) {}

  std::size_t size() const { return offsets_.size(); }
  bool shared() const { return size() <= 1; }
  bitmap_header operator[](std::size_t i) const { return read_header(at(i)); }
  // Whether header i is the one at this offset in the file.
  bool is(std::size_t i, std::size_t offset) const {
    return std::memcmp(at(i), file_ + offset, header_bytes) == 0;
  }
  // Whether header i's bytes sort before those at this offset, as memcmp sorts them.
  bool before(std::size_t i, std::size_t offset) const {
    return sort_key(at(i)) < sort_key(file_ + offset);
  }
  // Whether a hash table of them is kept: once they did not come sorted.
  bool hashed() const { return slots_.size() != 0; }

  // The index of the header at this offset among the distinct ones, added after them when
  // it is new.
  std::size_t add(std::size_t offset) {
    if (slots_.size() == 0 && (size() == 0 || before(size() - 1, offset))) {
      offsets_.push_back(offset);
      return size() - 1;
    }
    if (4 * (size() + 1) > 3 * slots_.size()) grow();
    const std::size_t slot = slot_of(offset);
    if (slots_[slot] != 0) return static_cast<std::size_t>(slots_[slot] - 1);
    offsets_.push_back(offset);
    slots_.set(slot, size());
    return size() - 1;
  }
  // Room for this many distinct headers.
  void reserve(std::size_t count) { offsets_.reserve(count); }

 private:
  const std::uint8_t* at(std::size_t i) const {
    return file_ + static_cast<std::size_t>(offsets_[i]);
  }
  // The slot of the header at this offset, or the free one where it goes. Its bytes are
  // folded into one number whose top bits are taken: a font's headers mostly differ in one
  // word, by small steps. The order of the slots is not seen outside.
  std::size_t slot_of(std::size_t offset) const {
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, file_ + offset, 8);
    std::memcpy(&high, file_ + offset + 8, 8);
    const std::uint64_t h = ((low * 0x9E3779B97F4A7C15U) ^ high) * 0x9E3779B97F4A7C15U;
    std::size_t slot = static_cast<std::size_t>(h >> (64 - bits_));
    for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
      if (is(static_cast<std::size_t>(slots_[slot] - 1), offset)) break;
    }
    return slot;
  }
  // Twice the slots, or at first as many as the headers so far need.
  void grow() {
    do {
      bits_ = bits_ == 0 ? 4 : bits_ + 1;
    } while (4 * (size() + 1) > 3 * (std::size_t{1} << bits_));
    slots_.assign_zeros(std::size_t{1} << bits_);
    for (std::size_t i = 0; i < size(); ++i) {
      slots_.set(slot_of(static_cast<std::size_t>(offsets_[i])), i + 1);
    }
  }

  const std::uint8_t* file_;
  numbers offsets_;    // where each distinct header lies in the file
  numbers slots_;      // none while the headers come sorted
  unsigned bits_ = 0;  // the table has 2^bits_ slots
};

picture_shape shape_of(const bitmap_header& header, std::uint64_t width) {
  const picture_shape full = full_width(header.row_count(), header.row_bytes());
  return {full.rows, full.row_bytes, width != 0 ? width : full.width};
}

// Pictures' shapes and their sizes in the layout, worked out again only when a header's
// rows or bytes a row differ from the last one's: a font's glyphs mostly share them.
class picture_sizes {
 public:
  explicit picture_sizes(const c_source_options& options) : options_(options) {}

  // The shape of a picture with this header, and its size then.
  const picture_shape& shape(const bitmap_header& header) {
    if (!known_ || header.row_count() != rows_ || header.row_bytes() != row_bytes_) {
      rows_ = header.row_count(), row_bytes_ = header.row_bytes();
      shape_ = shape_of(header, options_.width);
      size_ = layout_size(options_.layout, shape_);
      known_ = true;
    }
    return shape_;
  }
  std::uint64_t size() const { return size_; }

 private:
  const c_source_options& options_;
  bool known_ = false;
  std::uint16_t rows_ = 0, row_bytes_ = 0;
  picture_shape shape_;
  std::uint64_t size_ = 0;
};

// Each picture holds the width, or the first that does not.
bool check_width(const pictures_in& pictures, std::uint64_t width, c_source_written& written) {
  if (width == 0) return true;
  std::uint64_t index = 0;
  bool fits = true;
  pictures.for_each([&](const bitmap_header& header, const std::uint8_t* body) {
    if (!fits) return;
    const picture_shape shape = shape_of(header, width);
    if (width > 8 * shape.row_bytes) {
      written.what = c_source_written::problem::narrower_than_width;
      written.picture = index, written.row_bytes = shape.row_bytes;
      fits = false;
    } else if (!clear_right_of_width(body, shape)) {
      written.what = c_source_written::problem::pixel_right_of_width;
      written.picture = index;
      for (std::uint64_t y = 0; y < shape.rows; ++y) {
        const picture_shape row{1, shape.row_bytes, shape.width};
        if (!clear_right_of_width(body + y * shape.row_bytes, row)) {
          written.row = y;
          break;
        }
      }
      fits = false;
    }
    ++index;
  });
  return fits;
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
    // Mostly the next index, which carries nothing past the units nine times in ten.
    if (const auto units = static_cast<unsigned>(text_[last] - '0'); n < 10 && units + n < 10) {
      text_[last] = static_cast<char>('0' + units + n);
      return;
    }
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

// The narrowest of the table's field types that holds n.
std::string_view field_type(std::uint64_t n) {
  if (n <= 0xFF) return "unsigned char";
  if (n <= 0xFFFF) return "unsigned short";
  return "unsigned long";
}

// The include guard: the name in capitals.
std::string guard_of(std::string_view name) {
  std::string guard;
  for (const char c : name) guard += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return guard + "_CARRAY_H";
}

// The table's type.
std::string picture_type(const c_source_options& options) {
  return "const struct " + std::string(options.name) + "_picture";
}

// Writes the source's text, its names made from the options' name.
class source_text {
 public:
  source_text(output_stream& out, const c_source_options& options) : out_(out), options_(options) {}

  source_text& operator<<(std::string_view text) {
    out_.write(text.data(), text.size());
    return *this;
  }
  source_text& operator<<(std::uint64_t n) {
    char* p = out_.reserve(20);
    out_.commit(static_cast<std::size_t>(std::to_chars(p, p + 20, n).ptr - p));
    return *this;
  }
  // NAME and a suffix.
  source_text& name(std::string_view suffix) { return *this << options_.name << suffix; }
  // An array's type, the attribute words, and its name NAME and a suffix: the words stand
  // among the declaration's specifiers, where GCC's attributes (PROGMEM), and the named
  // address spaces that only go there (avr-gcc's __flash, SDCC's __code), are taken.
  source_text& declarator(std::string_view type, std::string_view suffix) {
    *this << type << " ";
    if (!options_.attribute.empty()) *this << options_.attribute << " ";
    return name(suffix);
  }
  source_text& define(std::string_view suffix, std::uint64_t n) {
    return *this << "#define " << options_.name << suffix << " " << n << "\n";
  }

 private:
  output_stream& out_;
  const c_source_options& options_;
};

// How each picture's header follows the last picture's, two bits a picture: the table
// finds each again from them without a search. A font's glyphs mostly have the header of
// the one before, the next one, or one of their own.
class header_steps {
 public:
  enum step : unsigned {
    same,    // as the last picture's
    next,    // the one after it among those that came before (the first, after the last)
    first,   // a header that first comes here
    repeat,  // another that came before: the next in the list of repeats
  };

  // The steps of a file whose first `before` pictures have the first header, with room for
  // `count` in all.
  void start(std::uint64_t before, std::uint64_t count) {
    bytes_.reserve(static_cast<std::size_t>((count + 3) / 4));
    bytes_.assign(static_cast<std::size_t>((before + 3) / 4), 0);
    bytes_[0] = first;
    count_ = before;
  }
  bool empty() const { return count_ == 0; }
  void push_back(step s) {
    if (count_ % 4 == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | s << (2 * (count_ % 4)));
    ++count_;
  }
  step operator[](std::uint64_t i) const {
    return static_cast<step>(bytes_[static_cast<std::size_t>(i / 4)] >> (2 * (i % 4)) & 3);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t count_ = 0;
};

// The header after `last` among the first `count` of them, the first after the last.
std::size_t next_header(std::size_t last, std::size_t count) {
  return last + 1 >= count ? 0 : last + 1;
}

struct source_plan {
  const pictures_in& pictures;
  header_set headers;
  header_steps steps;       // kept once there are two headers
  numbers repeats;          // the repeats' headers, in the order of their pictures
  std::uint64_t total = 0;  // the bytes of all pictures
  std::uint64_t last_offset = 0;
  bool shared() const { return headers.shared(); }
};

// The plan of the source, in one pass over the pictures: their distinct headers, the
// headers that come again out of turn, and where the pictures' bytes start.
source_plan plan_source(const pictures_in& pictures, const c_source_options& options) {
  const bool wide = pictures.end > std::numeric_limits<std::uint32_t>::max();
  source_plan plan{pictures, header_set(pictures.file, pictures.end), {}, numbers(wide)};
  header_set& set = plan.headers;
  picture_sizes sizes(options);
  std::size_t last = 0;
  std::uint64_t index = 0;
  each_picture(pictures.file, pictures.end, [&](const picture_place& place) {
    const std::size_t known = set.size(), next = next_header(last, known);
    std::size_t header = last;
    if (known == 0 || !set.is(last, place.offset)) {
      // The next is tried only while there is no table: with one, a look-up costs as much.
      header =
          !set.hashed() && known != 0 && set.is(next, place.offset) ? next : set.add(place.offset);
      if (set.size() == 2 && plan.steps.empty()) {
        // Room for a header a picture, so that the lists never grow by copies: the room
        // never filled is mostly never touched.
        set.reserve(static_cast<std::size_t>(pictures.count));
        plan.steps.start(index, pictures.count);
      }
    }
    if (!plan.steps.empty()) {
      const header_steps::step step = header == known  ? header_steps::first
                                      : header == last ? header_steps::same
                                      : header == next ? header_steps::next
                                                       : header_steps::repeat;
      if (step == header_steps::repeat) {
        if (plan.repeats.size() == 0) {
          plan.repeats.reserve(static_cast<std::size_t>(pictures.count - index));
        }
        plan.repeats.push_back(header);
      }
      plan.steps.push_back(step);
    }
    last = header;
    ++index;
    plan.last_offset = plan.total;
    sizes.shape(place.header);
    plan.total += sizes.size();
  });
  return plan;
}

void write_opening(source_text& s, const c_source_options& options, const source_plan& plan) {
  const layout_record& layout = layout_of(options.layout);
  s << "/* Pictures as C arrays, their bytes in the layout \"" << layout.name << "\":\n   "
    << layout.description << ".\n   ";
  s.name("_bytes") << ": the pictures' bytes, one picture after another, their rows drawn.\n   ";
  if (plan.shared()) {
    s.name("_rows") << ", ";
    s.name("_row_bytes") << ", ";
    s.name("_width") << ": every picture's rows, bytes a row (8 pixels\n   a byte) and pixels "
                        "a row; ";
    s.name("_picture_bytes") << ": its bytes, picture i's from\n   ";
    s.name("_bytes") << " + i * ";
    s.name("_picture_bytes") << ".\n   ";
  } else {
    s.name("_pictures") << "[i]: where picture i's bytes start in ";
    s.name("_bytes") << ", and its header in\n   ";
    s.name("_headers") << ", whose words [1] and [2] are its rows and bytes a row (8 pixels a "
                          "byte).\n   ";
    if (options.width != 0) s.name("_width") << ": every picture's pixels a row.\n   ";
  }
  s.name("_headers") << ": the eight words of the pictures' headers in the file, each once.\n   ";
  s.name("_count") << ": how many pictures there are.\n   ";
  if (options.header) {
    s << "Declarations only: the definitions are what bitmaptext carray writes without\n"
         "   --header, which holds these declarations too. */\n\n";
  } else {
    s << "Written by bitmaptext carray. bitmaptext uncarray writes the file back from the\n"
         "   layout, the numbers, the tables and the bytes; it reads no comment. */\n\n";
  }
}

void write_declarations(source_text& s, const c_source_options& options, const source_plan& plan) {
  const std::string guard = guard_of(options.name);
  s << "#ifndef " << guard << "\n#define " << guard << "\n\n";
  for (const std::string_view header : options.includes) s << "#include " << header << "\n";
  if (!options.includes.empty()) s << "\n";
  s << "#define " << options.name << "_layout \"" << layout_name(options.layout) << "\"\n";
  s.define("_count", plan.pictures.count);
  if (plan.shared()) {
    const picture_shape shape =
        plan.headers.size() == 0 ? picture_shape{} : shape_of(plan.headers[0], options.width);
    s.define("_rows", shape.rows);
    s.define("_row_bytes", shape.row_bytes);
    s.define("_width", shape.width);
    s.define("_picture_bytes", layout_size(options.layout, shape));
    s << "\n";
  } else {
    if (options.width != 0) s.define("_width", options.width);
    s << "\nstruct ";
    s.name("_picture") << " {\n  " << field_type(plan.last_offset)
                       << " offset; /* where its bytes "
                          "start in ";
    s.name("_bytes") << " */\n  " << field_type(plan.headers.size() - 1)
                     << " header; /* its header in ";
    s.name("_headers") << " */\n};\n\n";
  }
  s << "extern ";
  s.declarator("const unsigned short", "_headers[][8]") << ";\n";
  if (!plan.shared()) {
    s << "extern ";
    s.declarator(picture_type(options), "_pictures[]") << ";\n";
  }
  s << "extern ";
  s.declarator("const unsigned char", "_bytes[]") << ";\n\n#endif\n";
}

void write_headers(source_text& s, output_stream& out, const source_plan& plan) {
  s << "\n";
  s.declarator("const unsigned short", "_headers[][8]") << " = {\n";
  decimal_counter index;
  for (std::size_t i = 0; i < plan.headers.size(); ++i, index.add(1)) {
    const bitmap_header header = plan.headers[i];
    char* const line = out.reserve(100);
    char* p = text_at(line, "  {");
    for (std::size_t w = 0; w < header_words; ++w) {
      if (w != 0) p = text_at(p, ", ");
      p = decimal(p, header.words[w]);
    }
    p = text_at(p, "}, /* ");
    p = index.write(p);
    p = text_at(p, " */\n");
    out.commit(static_cast<std::size_t>(p - line));
  }
  if (plan.headers.size() == 0) {
    s << "  {0, 0, 0, 0, 0, 0, 0, 0} /* no pictures: C has no empty arrays */\n";
  }
  s << "};\n";
}

void write_table(source_text& s, output_stream& out, const c_source_options& options,
                 const source_plan& plan) {
  s << "\n";
  s.declarator(picture_type(options), "_pictures[]") << " = {\n  /* offset, header */\n";
  decimal_counter offset, index;
  picture_sizes sizes(options);
  std::uint64_t i = 0;
  std::size_t header = 0, known = 0, repeat = 0;  // as the plan had them
  plan.pictures.for_each([&](const bitmap_header& words, const std::uint8_t*) {
    char* const line = out.reserve(80);  // two numbers of at most 20 digits, and one more
    char* p = text_at(line, "  {");
    p = offset.write(p);
    p = text_at(p, ", ");
    // The picture's header from the last one's, by the step the plan found.
    switch (plan.steps[i]) {
      case header_steps::same:
        break;
      case header_steps::next:
        header = next_header(header, known);
        break;
      case header_steps::first:
        header = known++;
        break;
      case header_steps::repeat:
        header = static_cast<std::size_t>(plan.repeats[repeat++]);
        break;
    }
    // Where each glyph has a header of its own, picture i's is mostly header i, whose text
    // is the picture's index, counted already.
    p = header == i++ ? index.write(p) : decimal(p, header);
    p = text_at(p, "}, /* ");
    p = index.write(p);
    p = text_at(p, " */\n");
    out.commit(static_cast<std::size_t>(p - line));
    sizes.shape(words);
    offset.add(sizes.size());
    index.add(1);
  });
  s << "};\n";
}

// The longest comment before a picture's bytes.
constexpr std::size_t picture_comment_room = 120;

// "  /* 65: 16 rows of 1 byte, from byte 1040 */" and the newline, at p; where it ends.
char* picture_comment(char* p, const decimal_counter& index, std::size_t rows,
                      std::size_t row_bytes, const decimal_counter& offset) {
  p = text_at(p, "  /* ");
  p = index.write(p);
  p = text_at(p, ": ");
  p = decimal(p, rows);
  p = text_at(p, rows == 1 ? " row of " : " rows of ");
  p = decimal(p, row_bytes);
  p = text_at(p, row_bytes == 1 ? " byte, from byte " : " bytes, from byte ");
  p = offset.write(p);
  return text_at(p, " */\n");
}

// How a picture's bytes are put in lines: `per_line` bytes a line (the last may have
// fewer), its rows drawn `drawn` pixels wide beside the first lines, and rows left over
// when there are more rows than lines drawn alone.
struct picture_lines {
  std::size_t per_line = 0, lines = 0, drawn = 0;

  picture_lines(byte_layout layout, const picture_shape& shape, std::size_t size)
      : per_line(static_cast<std::size_t>(layout_of(layout).keeps_rows ? shape.row_bytes
                                                                       : (shape.width + 7) / 8)),
        lines(per_line == 0 ? 0 : (size + per_line - 1) / per_line),
        drawn(static_cast<std::size_t>(shape.width)) {}
  // The most characters a line takes, with eight to spare.
  std::size_t line_room() const { return lines::drawn_length(per_line, drawn) + 16; }
};

// A line of n bytes and `drawn` pixels of the row beside them (row null: no drawing, and
// no bytes: the drawing alone under those of the lines before, `pad` bytes wide), at p,
// which has room for 16 characters more; where it ends.
char* line_of_bytes(char* p, const std::uint8_t* bytes, std::size_t n, const std::uint8_t* row,
                    std::size_t drawn, std::size_t pad) {
  if (n == 1 && drawn == 8 && row != nullptr) {
    std::memcpy(p, byte_line_starts[bytes[0]].data(), 16);
    std::memcpy(p + drawing_at, byte_line_ends[row[0]].data(), 16);
    return p + lines::one_byte_line;
  }
  p = text_at(p, lines::indent);
  if (n == 0) {
    std::memset(p, ' ', lines::byte_text * pad);
    p += lines::byte_text * pad;
  }
  for (std::size_t i = 0; i < n; ++i, p += lines::byte_text) {
    std::memcpy(p, hex_bytes[bytes[i]].data(), 8);
  }
  if (row == nullptr) {
    p[-1] = '\n';
    return p;
  }
  p = text_at(p, lines::drawing_start);
  for (std::size_t i = 0; 8 * i < drawn; ++i) std::memcpy(p + 8 * i, drawn_bytes[row[i]].data(), 8);
  return text_at(p + drawn, lines::drawing_end);
}

void write_picture(output_stream& out, const decimal_counter& index, const picture_shape& shape,
                   std::uint64_t picture_size, const decimal_counter& offset,
                   const std::uint8_t* body, byte_layout layout,
                   std::vector<std::uint8_t>& scratch) {
  const auto rows = static_cast<std::size_t>(shape.rows);
  const auto row_bytes = static_cast<std::size_t>(shape.row_bytes);
  const auto size = static_cast<std::size_t>(picture_size);
  const std::uint8_t* bytes = body;
  if (layout != byte_layout::rows) {
    scratch.resize(size);
    layout_of(layout).to(body, shape, scratch.data());
    bytes = scratch.data();
  }
  const picture_lines form(layout, shape, size);
  // Rows of no pixels are not drawn.
  const std::size_t all_lines = form.drawn == 0 ? form.lines : std::max(form.lines, rows);
  const auto line = [&](char* p, std::size_t j) {
    const std::size_t from = std::min(size, j * form.per_line);
    return line_of_bytes(p, bytes + from, std::min(form.per_line, size - from),
                         j < rows ? body + j * row_bytes : nullptr, form.drawn, form.per_line);
  };
  // A picture whose text fits the buffer is written in one piece, the usual case.
  const std::uint64_t text = picture_comment_room + std::uint64_t{all_lines} * form.line_room();
  if (text <= out.capacity()) {
    char* const start = out.reserve(static_cast<std::size_t>(text));
    char* p = picture_comment(start, index, rows, row_bytes, offset);
    // Whole lines with a row drawn, the usual lines, in a loop of their own; one-byte rows
    // drawn whole, the lines of fonts 8 pixels wide, in two copies each.
    const std::size_t drawn_lines =
        form.per_line == 0 ? 0 : std::min(size / form.per_line, form.drawn == 0 ? 0 : rows);
    if (form.per_line == 1 && form.drawn == 8) {
      for (std::size_t j = 0; j < drawn_lines; ++j, p += lines::one_byte_line) {
        std::memcpy(p, byte_line_starts[bytes[j]].data(), 16);
        std::memcpy(p + drawing_at, byte_line_ends[body[j]].data(), 16);
      }
    } else {
      for (std::size_t j = 0; j < drawn_lines; ++j) {
        p = line_of_bytes(p, bytes + j * form.per_line, form.per_line, body + j * row_bytes,
                          form.drawn, form.per_line);
      }
    }
    for (std::size_t j = drawn_lines; j < all_lines; ++j) p = line(p, j);
    out.commit(static_cast<std::size_t>(p - start));
    return;
  }
  char* const start = out.reserve(picture_comment_room);
  out.commit(
      static_cast<std::size_t>(picture_comment(start, index, rows, row_bytes, offset) - start));
  if (form.line_room() <= out.capacity()) {
    for (std::size_t j = 0; j < all_lines && !out.failed(); ++j) {
      char* const at = out.reserve(form.line_room());
      out.commit(static_cast<std::size_t>(line(at, j) - at));
    }
    return;
  }
  // Lines longer than the whole buffer go in pieces.
  std::vector<char> long_line(form.line_room());
  for (std::size_t j = 0; j < all_lines && !out.failed(); ++j) {
    out.write(long_line.data(),
              static_cast<std::size_t>(line(long_line.data(), j) - long_line.data()));
  }
}

void write_bytes(source_text& s, output_stream& out, const c_source_options& options,
                 const source_plan& plan) {
  s << "\n";
  s.declarator("const unsigned char", "_bytes[]") << " = {\n";
  if (plan.total == 0) s << "  0 /* no bytes: C has no empty arrays */\n";
  std::vector<std::uint8_t> scratch;
  decimal_counter offset, index;
  picture_sizes sizes(options);
  plan.pictures.for_each([&](const bitmap_header& header, const std::uint8_t* body) {
    if (out.failed()) return;
    const picture_shape& shape = sizes.shape(header);
    write_picture(out, index, shape, sizes.size(), offset, body, options.layout, scratch);
    offset.add(sizes.size());
    index.add(1);
  });
  s << "};\n";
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

bool is_c_attribute(std::string_view words) {
  bool in_string = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const char c = words[i];
    if (c < ' ' || c > '~' || c == '\\') return false;
    if (c == '"') in_string = !in_string;
    if (in_string) continue;
    if (c == ';' || c == '=' || c == '{' || c == '}' || c == '#') return false;
    if (c == '/' && i + 1 < words.size() && (words[i + 1] == '*' || words[i + 1] == '/')) {
      return false;
    }
  }
  return !in_string;
}

bool is_c_header_name(std::string_view header) {
  if (header.size() < 3) return false;
  const char close = header.front() == '<' ? '>' : header.front() == '"' ? '"' : '\0';
  if (close == '\0' || header.back() != close) return false;
  const std::string_view inside = header.substr(1, header.size() - 2);
  return std::all_of(inside.begin(), inside.end(),
                     [&](char c) { return c >= ' ' && c <= '~' && c != close && c != '\\'; });
}

c_source_written write_c_source(int in_fd, int out_fd, const c_source_options& asked) {
  // Held whole: the file is checked to its end before the source's first byte is written.
  // A pipe that brings more than it holds is grown while the file is read, and the output
  // pipe for a file larger than it: each byte becomes six characters or more of source.
  whole_input in(in_fd, asked.io.read_call, [&] {
    if (asked.io.sized) asked.io.sized({~std::uint64_t{0}, 0});
  });
  c_source_written written;
  if (const int error = in.read_all()) {
    written.failed = failure::read(error);
    return written;
  }
  if (asked.io.sized) asked.io.sized({in.size(), 6 * std::uint64_t{in.size()}});
  const auto* file = reinterpret_cast<const std::uint8_t*>(in.data());
  std::size_t size = in.size();
  // A font's glyphs, as pictures of the width they share unless another is asked for.
  c_source_options options = asked;
  std::string pictures_of_file;
  std::uint64_t shared_width = 0;
  if (asked.pictures_of &&
      asked.pictures_of(file, size, pictures_of_file, shared_width, written.failed)) {
    if (written.failed) return written;
    file = reinterpret_cast<const std::uint8_t*>(pictures_of_file.data());
    size = pictures_of_file.size();
    if (options.width == 0) options.width = shared_width;
  }
  const pictures_in pictures = find_pictures(file, size, written);
  if (written.what != c_source_written::problem::none) return written;
  if (!check_width(pictures, options.width, written)) return written;
  const source_plan plan = plan_source(pictures, options);

  output_stream out(
      out_fd, options.io.write ? std::max<std::size_t>(options.io.write, 256) : decode_write_size,
      options.io.write_call);
  source_text s(out, options);
  write_opening(s, options, plan);
  write_declarations(s, options, plan);
  if (!options.header) {
    write_headers(s, out, plan);
    if (!plan.shared()) write_table(s, out, options, plan);
    write_bytes(s, out, options, plan);
  }
  if (!out.flush()) written.failed = failure::write(out.error());
  return written;
}

}  // namespace bitmaptext
