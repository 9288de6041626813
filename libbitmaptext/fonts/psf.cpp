// SPDX-License-Identifier: MIT
#include "fonts/psf.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/buffer_sizes.hpp"
#include "conversion/show_picture.hpp"
#include "fonts/font_fields.hpp"
#include "fonts/glyph_pictures.hpp"
#include "io/byte_reader.hpp"

namespace bitmaptext {
namespace {

constexpr std::size_t psf1_header = 4, psf2_header = 32;
// PSF1's mode: bit 0, 512 glyphs, not 256; bits 1 and 2, a Unicode table (of sequences).
constexpr unsigned psf1_512 = 1, psf1_table = 6;
// PSF2's flags: bit 0, a Unicode table.
constexpr std::uint32_t psf2_table = 1;
// In a Unicode entry: the start of a sequence, and the entry's end.
constexpr std::uint16_t psf1_sequence = 0xFFFE, psf1_end = 0xFFFF;
constexpr std::uint8_t psf2_sequence = 0xFE, psf2_end = 0xFF;
constexpr std::uint32_t psf1_largest = 0xFFFD, psf2_largest = 0x10FFFF;

std::uint32_t little_word(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

void put_little_word(std::uint32_t value, std::string& bytes) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
}

// The header's fields, in the file's order.
struct psf_header {
  bool version2 = false;
  // PSF1: mode, charsize. PSF2: version, headersize, flags, length, charsize, height, width.
  std::uint32_t fields[7] = {};
  std::uint64_t glyphs = 0;

  std::uint32_t charsize() const { return version2 ? fields[4] : fields[1]; }
  bool has_table() const {
    return version2 ? (fields[2] & psf2_table) != 0 : (fields[0] & psf1_table) != 0;
  }
  std::uint64_t header_size() const { return version2 ? fields[1] : psf1_header; }
  glyph_shape shape() const {
    if (!version2) return {8, static_cast<std::uint16_t>(fields[1]), 1};
    const std::uint32_t width = fields[6], height = fields[5];
    return {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
            static_cast<std::uint16_t>((width + 7) / 8)};
  }
};

constexpr std::string_view psf1_names[] = {"mode", "charsize"};
constexpr std::string_view psf2_names[] = {"version",  "headersize", "flags", "length",
                                           "charsize", "height",     "width"};

// Moves `table` past glyph `glyph`'s Unicode entry, the bytes of the font from offset
// `start` on; false where the table does not hold it whole, or it is not one that the text
// can hold, with the problem (or the table's read error).
bool skip_entry(byte_reader& table, std::uint64_t start, bool version2, std::uint64_t glyph,
                font_problem& problem) {
  const std::uint64_t entry = start + table.consumed();
  const auto refuse = [&](font_problem::kind why, std::uint64_t offset) {
    problem = {why};
    problem.offset = offset, problem.glyph = glyph;
    return false;
  };
  if (!version2) {
    for (;;) {
      if (!table.fill(2)) return refuse(font_problem::kind::psf_table_cut_short, entry);
      const std::uint8_t* bytes = table.data();
      const std::size_t pairs = table.available() & ~std::size_t{1};
      for (std::size_t at = 0; at < pairs; at += 2) {
        if ((bytes[at] | bytes[at + 1] << 8) == psf1_end) {
          table.consume(at + 2);
          return true;
        }
      }
      table.consume(pairs);
    }
  }
  for (;;) {
    table.fill(4);
    const std::uint8_t* bytes = table.data();
    const std::size_t size = table.available();
    if (size == 0) return refuse(font_problem::kind::psf_table_cut_short, entry);
    std::size_t at = 0;
    while (at < size) {
      const std::uint8_t lead = bytes[at];
      if (lead < 0x80 || lead == psf2_sequence) {
        ++at;
        continue;
      }
      if (lead == psf2_end) {
        table.consume(at + 1);
        return true;
      }
      // The shortest UTF-8 of a code point up to 10FFFF, which is what the text gives back.
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (at + length > size) {
        // Fewer than four bytes were left when the reader was filled: the table ends here.
        if (at == 0) return refuse(font_problem::kind::psf_table_cut_short, entry);
        break;
      }
      bool good = lead >= 0xC2 && lead <= 0xF4;
      for (std::size_t i = 1; good && i < length; ++i) good = (bytes[at + i] & 0xC0) == 0x80;
      if (good && lead == 0xE0) good = bytes[at + 1] >= 0xA0;
      if (good && lead == 0xF0) good = bytes[at + 1] >= 0x90;
      if (good && lead == 0xF4) good = bytes[at + 1] <= 0x8F;
      if (!good) {
        return refuse(font_problem::kind::psf_table_not_utf8, start + table.consumed() + at);
      }
      at += length;
    }
    table.consume(at);
  }
}

// Appends " U+XXXX" (four to six digits) for a code point.
char* put_code_point(std::uint32_t value, char* p) {
  constexpr char digits[] = "0123456789ABCDEF";
  *p++ = ' ', *p++ = 'U', *p++ = '+';
  int shift = value > 0xFFFFF ? 20 : value > 0xFFFF ? 16 : 12;
  for (; shift >= 0; shift -= 4) *p++ = digits[(value >> shift) & 0xF];
  return p;
}

// Writes the values of a glyph's Unicode entry from `at` as tokens from `p`, those that start
// before `stop` and end within the `size` bytes held; returns past the last token, moves `at`
// past them and, at the entry's end, past its end mark, setting `ended`.
char* put_entry(const std::uint8_t* file, std::size_t& at, std::size_t stop, std::size_t size,
                bool version2, char* p, bool& ended) {
  ended = true;
  if (!version2) {
    for (; at < stop && at + 2 <= size; at += 2) {
      const auto value = static_cast<std::uint32_t>(file[at] | file[at + 1] << 8);
      if (value == psf1_end) {
        at += 2;
        return p;
      }
      if (value == psf1_sequence) {
        *p++ = ' ', *p++ = ';';
      } else {
        p = put_code_point(value, p);
      }
    }
    ended = false;
    return p;
  }
  while (at < stop) {
    const std::uint8_t lead = file[at];
    if (lead == psf2_end) {
      ++at;
      return p;
    }
    if (lead == psf2_sequence) {
      *p++ = ' ', *p++ = ';';
      ++at;
      continue;
    }
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (at + length > size) break;
    std::uint32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) value = value << 6 | (file[at + i] & 0x3F);
    p = put_code_point(value, p);
    at += length;
  }
  ended = false;
  return p;
}

// The line of the glyph's Unicode entry, next in `table`, which was found whole; the table
// moves past it. The line goes out a piece at a time, each of the tokens that start in the
// next `piece` bytes: a token takes at most nine characters (" U+10FFFF"), and each starts a
// byte or two of the entry, so a piece fits the smallest output buffer. False where the
// table no longer holds the entry: the file changed since it was checked.
bool show_entry(byte_reader& table, bool version2, output_stream& out) {
  constexpr std::string_view word = "unicode";
  constexpr std::size_t piece = 24;
  char* line = out.reserve(word.size() + 9 * piece + 1);
  std::memcpy(line, word.data(), word.size());
  char* p = line + word.size();
  for (bool ended = false;;) {
    table.fill(piece + 4);
    std::size_t at = 0;
    const std::size_t size = table.available();
    p = put_entry(table.data(), at, std::min(size, piece), size, version2, p, ended);
    table.consume(at);
    if (ended) break;
    out.commit(static_cast<std::size_t>(p - line));
    if (at == 0) return false;
    p = line = out.reserve(9 * piece + 1);
  }
  *p++ = '\n';
  out.commit(static_cast<std::size_t>(p - line));
  return true;
}

// The header read and held to what the text can hold: a problem, or none.
font_problem read_header(const std::uint8_t* file, std::size_t size, psf_header& header) {
  header.version2 = is_psf2(file, size);
  const std::size_t needed = header.version2 ? psf2_header : psf1_header;
  if (size < needed) {
    font_problem cut{font_problem::kind::psf_header_cut_short};
    cut.offset = 0, cut.count = size, cut.of = needed;
    return cut;
  }
  if (!header.version2) {
    header.fields[0] = file[2], header.fields[1] = file[3];
    header.glyphs = (header.fields[0] & psf1_512) != 0 ? 512 : 256;
    return {};
  }
  for (std::size_t i = 0; i < 7; ++i) header.fields[i] = little_word(file + 4 + 4 * i);
  header.glyphs = header.fields[3];
  font_problem problem;
  const std::uint32_t width = header.fields[6], height = header.fields[5];
  if (header.fields[1] != psf2_header) {
    problem = {font_problem::kind::psf_header_size};
    problem.offset = 8, problem.count = header.fields[1];
  } else if (width > 0xFFFF || height > 0xFFFF) {
    problem = {font_problem::kind::psf_glyph_too_large};
    problem.offset = 24, problem.count = width, problem.of = height;
  } else if (header.fields[4] != std::uint64_t{height} * ((width + 7) / 8)) {
    problem = {font_problem::kind::psf_glyph_size};
    problem.offset = 20, problem.count = header.fields[4];
    problem.of = std::uint64_t{height} * ((width + 7) / 8);
  }
  return problem;
}

// Reads a glyph's unicode line, "unicode" and then values, each " U+" and one to six hex
// digits or " ;" (a sequence starts), into the entry it stands for, appended to `entries`.
bool read_unicode_line(std::string_view line, std::uint64_t line_number, bool version2,
                       std::string& entries, font_problem& problem) {
  const std::uint32_t largest = version2 ? psf2_largest : psf1_largest;
  std::size_t at = 7;  // past "unicode"
  while (at < line.size()) {
    const std::size_t start = at + 1;
    if (line[at] == ' ' && line.substr(start, 1) == ";" &&
        (start + 1 == line.size() || line[start + 1] == ' ')) {
      if (version2) {
        entries += static_cast<char>(psf2_sequence);
      } else {
        entries += "\xfe\xff";
      }
      at = start + 1;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t digits = 0, p = start + 2;
    if (line[at] == ' ' && line.substr(start, 2) == "U+") {
      for (; p < line.size() && digits < 7; ++p, ++digits) {
        const char c = line[p];
        const char lower = static_cast<char>(c | 0x20);
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
          digit = static_cast<std::uint32_t>(c - '0');
        } else if (lower >= 'a' && lower <= 'f') {
          digit = static_cast<std::uint32_t>(lower - 'a' + 10);
        } else {
          break;
        }
        value = value << 4 | digit;
      }
    }
    if (digits == 0 || digits > 6 || (p < line.size() && line[p] != ' ')) {
      problem = {font_problem::kind::text_unicode, line_number, start + 1};
      return false;
    }
    if (value > largest) {
      problem = {font_problem::kind::text_unicode_range, line_number, start + 1};
      problem.of = largest;
      return false;
    }
    if (!version2) {
      entries += static_cast<char>(value & 0xFF);
      entries += static_cast<char>(value >> 8);
    } else if (value < 0x80) {
      entries += static_cast<char>(value);
    } else {
      const std::size_t length = value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
      constexpr std::uint8_t leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
      entries += static_cast<char>(leads[length] | value >> (6 * (length - 1)));
      for (std::size_t i = length - 1; i-- > 0;) {
        entries += static_cast<char>(0x80 | ((value >> (6 * i)) & 0x3F));
      }
    }
    at = p;
  }
  if (version2) {
    entries += static_cast<char>(psf2_end);
  } else {
    entries += "\xff\xff";
  }
  return true;
}

}  // namespace

bool is_psf1(const std::uint8_t* bytes, std::size_t size) {
  return size >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04;
}

bool is_psf2(const std::uint8_t* bytes, std::size_t size) {
  return size >= 4 && bytes[0] == 0x72 && bytes[1] == 0xb5 && bytes[2] == 0x4a && bytes[3] == 0x86;
}

namespace {

// The font's header, from its first bytes, and its glyphs held to its `size`: where its
// table starts, or the problem.
font_problem check_glyphs(const std::uint8_t* head, std::size_t held, std::uint64_t size,
                          psf_header& header, std::uint64_t& table) {
  if (font_problem problem = read_header(head, held, header)) return problem;
  const std::uint64_t start = header.header_size(), each = header.charsize();
  const std::uint64_t glyph_bytes = header.glyphs * each;
  if (glyph_bytes > size - start) {
    font_problem cut{font_problem::kind::psf_glyphs_cut_short};
    cut.glyph = (size - start) / each + 1, cut.of = header.glyphs;
    cut.offset = start + (cut.glyph - 1) * each;
    return cut;
  }
  table = start + glyph_bytes;
  return {};
}

// The Unicode table, from `table` (the font's bytes from offset `start`), to the font's end.
font_problem check_table(byte_reader& table, std::uint64_t start, std::uint64_t size,
                         const psf_header& header) {
  if (header.has_table()) {
    font_problem problem;
    for (std::uint64_t glyph = 1; glyph <= header.glyphs; ++glyph) {
      if (!skip_entry(table, start, header.version2, glyph, problem)) return problem;
    }
  }
  const std::uint64_t end = start + table.consumed();
  if (end != size) {
    font_problem after{font_problem::kind::psf_bytes_after};
    after.offset = end, after.count = size - end;
    return after;
  }
  return {};
}

// The whole font in memory checked: its header, and where its table starts.
font_problem check_psf(const std::uint8_t* file, std::size_t size, psf_header& header,
                       std::uint64_t& table) {
  if (font_problem problem = check_glyphs(file, size, size, header, table)) return problem;
  byte_reader entries(file + table, size - static_cast<std::size_t>(table));
  return check_table(entries, table, size, header);
}

// The text of a font that was found whole: its first line, then each glyph from `glyphs`, led
// by its entry from `table`; input_changed where they no longer hold it.
failure show_checked(const psf_header& header, byte_reader& glyphs, byte_reader& table,
                     output_stream& out) {
  std::string line = header.version2 ? "PSF2" : "PSF1";
  const std::string_view* names = header.version2 ? psf2_names : psf1_names;
  const std::size_t fields = header.version2 ? 7 : 2;
  for (std::size_t i = 0; i < fields; ++i) {
    line += ' ';
    line += names[i];
    line += ' ';
    line += std::to_string(header.fields[i]);
  }
  line += '\n';
  out.write(line.data(), line.size());
  const glyph_shape shape = header.shape();
  header_line_writer header_lines;
  const bitmap_header glyph_header = shape.header();
  const std::size_t each = std::min<std::size_t>(header.charsize(), show_window);
  for (std::uint64_t glyph = 0; glyph < header.glyphs && !out.failed(); ++glyph) {
    if (header.has_table() && !show_entry(table, header.version2, out)) {
      return failure{failure::kind::input_changed};
    }
    glyphs.fill(each);
    if (show_picture(glyph_header, glyphs, out, header_lines)) {
      return glyphs.error() != 0 ? failure::read(glyphs.error())
                                 : failure{failure::kind::input_changed};
    }
  }
  return {};
}

}  // namespace

font_problem psf_glyphs(const std::uint8_t* file, std::size_t size, const glyph_sink& take) {
  psf_header header;
  std::uint64_t table = 0;
  if (font_problem problem = check_psf(file, size, header, table)) return problem;
  const glyph_shape shape = header.shape();
  const std::uint8_t* glyph = file + header.header_size();
  for (std::uint64_t g = 0; g < header.glyphs; ++g, glyph += header.charsize()) take(shape, glyph);
  return {};
}

font_problem show_psf(const std::uint8_t* file, std::size_t size, output_stream& out) {
  psf_header header;
  std::uint64_t table = 0;
  if (font_problem problem = check_psf(file, size, header, table)) return problem;
  const std::uint64_t start = header.header_size();
  byte_reader glyphs(file + start, static_cast<std::size_t>(table - start));
  byte_reader entries(file + table, size - static_cast<std::size_t>(table));
  show_checked(header, glyphs, entries, out);
  return {};
}

file_failure show_psf_file(byte_reader& in, int fd, std::uint64_t start, std::uint64_t size,
                           output_stream& out, font_problem& problem) {
  psf_header header;
  std::uint64_t table = 0;
  in.fill(psf2_header);
  problem = check_glyphs(in.data(), in.available(), size, header, table);
  if (problem) return {failure{failure::kind::font_refused}};
  {
    byte_reader entries(fd, byte_reader::at_offset{start + table}, decode_read_size);
    entries.limit_reads(size - table);
    problem = check_table(entries, table, size, header);
    if (entries.error() != 0) return {failure::read(entries.error())};
    if (problem) return {failure{failure::kind::font_refused}};
  }
  // The font is whole: its text, the glyphs through the window, the table through a reader
  // of its own.
  in.consume(static_cast<std::size_t>(header.header_size()));
  byte_reader entries(fd, byte_reader::at_offset{start + table}, decode_read_size);
  entries.limit_reads(size - table);
  if (const failure shown = show_checked(header, in, entries, out)) return {shown};
  if (entries.error() != 0) return {failure::read(entries.error())};
  return {};
}

file_failure pack_psf(line_reader& in, output_stream& out, const row_rules& rules,
                      font_problem& problem) {
  glyph_reader glyphs(rules);
  line_view first;
  glyphs.next_line(in, header_limit, first);
  // Kept: a count that disagrees is told at the end, by the column of its field.
  const std::string line(first.chars, first.length);
  if (first.rest_pending) in.skip_rest();
  psf_header header;
  header.version2 = line.substr(0, 4) == "PSF2";
  const std::size_t count = header.version2 ? 7 : 2;
  const std::string_view* names = header.version2 ? psf2_names : psf1_names;
  std::uint64_t columns[7] = {};
  {
    field_reader fields(line, 1, problem);
    fields.word(header.version2 ? "PSF2" : "PSF1");
    for (std::size_t i = 0; i < count; ++i) {
      columns[i] = fields.column() + names[i].size() + 2;
      // PSF2's height and width are a picture's words.
      const std::uint64_t largest = !header.version2 ? 0xFF : i >= 5 ? 0xFFFF : 0xFFFFFFFF;
      header.fields[i] = static_cast<std::uint32_t>(fields.field(names[i], largest));
    }
    fields.end(first.rest_pending);
    if (problem) return {failure{failure::kind::font_refused}};
  }
  if (header.version2) {
    const std::uint64_t glyph_size = std::uint64_t{header.fields[5]} * ((header.fields[6] + 7) / 8);
    if (header.fields[1] != psf2_header) {
      problem = {font_problem::kind::text_psf_header_size, 1, columns[1]};
      problem.count = header.fields[1];
      return {failure{failure::kind::font_refused}};
    }
    if (header.fields[4] != glyph_size) {
      problem = {font_problem::kind::text_psf_glyph_size, 1, columns[4]};
      problem.count = header.fields[4], problem.of = glyph_size;
      return {failure{failure::kind::font_refused}};
    }
  }
  std::string bytes = header.version2 ? "\x72\xb5\x4a\x86" : "\x36\x04";
  if (header.version2) {
    for (const std::uint32_t field : header.fields) put_little_word(field, bytes);
  } else {
    bytes.push_back(static_cast<char>(header.fields[0]));
    bytes.push_back(static_cast<char>(header.fields[1]));
  }
  out.write(bytes.data(), bytes.size());

  const glyph_shape shape = header.shape();
  const bool table = header.has_table();
  std::string entries;  // the Unicode table, written after the glyphs
  std::uint64_t glyph_count = 0;
  bool entry_given = false;
  for (;;) {
    std::string_view next = in.peek(8);
    if (next.empty()) break;
    next = next.substr(0, next.find('\n'));
    if (is_conflict_marker(next.data(), next.size())) {
      glyphs.skip_line(in);
      return {{failure::kind::conflict_marker, 0, 0, 0, 1}, glyphs.line(), 0, 0};
    }
    if (first_word(next) == "unicode") {
      line_view entry;
      glyphs.next_line(in, header_limit, entry);
      if (entry.rest_pending) in.skip_rest();
      using kind = font_problem::kind;
      if (!table || entry_given || entry.rest_pending) {
        problem = {entry.rest_pending ? kind::text_unicode
                   : table            ? kind::text_unicode_twice
                                      : kind::text_unicode_no_table,
                   glyphs.line(), entry.rest_pending ? entry.length + 1 : 0};
        return {failure{failure::kind::font_refused}};
      }
      if (!read_unicode_line({entry.chars, entry.length}, glyphs.line(), header.version2, entries,
                             problem)) {
        return {failure{failure::kind::font_refused}};
      }
      entry_given = true;
      continue;
    }
    if (!starts_with_number(next)) {
      glyphs.skip_line(in);
      problem = {font_problem::kind::text_psf_line, glyphs.line()};
      return {failure{failure::kind::font_refused}};
    }
    if (file_failure failed = glyphs.read(in, out, shape, problem)) return failed;
    ++glyph_count;
    if (table && !entry_given) entries += header.version2 ? "\xff" : "\xff\xff";
    entry_given = false;
  }
  if (in.error() != 0) return {failure::read(in.error())};
  if (entry_given) {
    // A unicode line after the last picture leads no glyph.
    problem = {font_problem::kind::text_psf_line, glyphs.line()};
    return {failure{failure::kind::font_refused}};
  }
  const std::uint64_t announced = header.version2                      ? header.fields[3]
                                  : (header.fields[0] & psf1_512) != 0 ? 512
                                                                       : 256;
  if (glyph_count != announced) {
    problem = {header.version2 ? font_problem::kind::text_glyph_count
                               : font_problem::kind::text_psf1_glyph_count,
               1, columns[header.version2 ? 3 : 0]};
    problem.name = header.version2 ? "length" : "mode";
    problem.count = announced, problem.of = glyph_count;
    return {failure{failure::kind::font_refused}};
  }
  if (table) out.write(entries.data(), entries.size());
  if (out.failed()) return {failure::write(out.error())};
  return glyphs.strict();
}

}  // namespace bitmaptext
