// SPDX-License-Identifier: MIT
#include "reference.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace reference {

// Converts between picture bytes and text with one index and no block handling. decode walks the
// stream once and keeps the text made before the first missing byte, so its output can be partial
// when ok is false. encode splits the text into lines, scans the first as the header and passes
// the others through a buffer that carries over from row to row; when it refuses a header its
// output is empty. expand_byte and pack_byte are separate helpers that neither of them calls.
std::string expand_byte(std::uint8_t byte) {
  std::string chars;
  for (int bit = 7; bit >= 0; --bit) chars += (byte >> bit & 1) ? '#' : '.';
  return chars;
}

// Earlier characters are shifted up as later ones arrive, so "#.#....." gives 0xA0: '#' has its
// low bit set and '.' does not.
std::uint8_t pack_byte(const char* chars) {
  unsigned byte = 0;
  for (int k = 0; k < 8; ++k) byte = byte << 1 | (static_cast<unsigned char>(chars[k]) & 1U);
  return static_cast<std::uint8_t>(byte);
}

outcome decode(std::string_view stream) {
  if (stream.size() < 16) return {"", false};
  std::size_t next = 0;
  auto byte = [&] { return static_cast<unsigned char>(stream[next++]); };
  unsigned words[8];
  std::string out;
  for (int i = 0; i < 8; ++i) {
    // The two reads are separate statements because each moves `next`; within one sum their order
    // would be unspecified.
    words[i] = byte() * 256U;
    words[i] += byte();
    if (i != 0) out += ' ';
    out += std::to_string(words[i]);
  }
  out += '\n';
  bool at_end = false;
  unsigned rows_done = 0;
  for (unsigned row = 0; row < words[1]; ++row) {
    if (at_end) break;
    unsigned col = 0;
    for (; col < words[2]; ++col) {
      if (next == stream.size()) {
        at_end = true;
        break;
      }
      const unsigned value = byte();
      for (int bit = 7; bit >= 0; --bit) out += (value >> bit & 1) ? '#' : '.';
    }
    // A row cut short still gets its newline, even with no pixels. Two rows of one byte with a
    // single byte in the body give one full line, one empty line and ok false.
    out += '\n';
    if (col == words[2]) ++rows_done;
  }
  return {out, rows_done == words[1]};
}

namespace {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// strtol does the scanning of "%d", and tells overflow apart.
bool scan_header(const std::string& line, long (&values)[8]) {
  const char* p = line.c_str();
  for (long& value : values) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    value = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    p = end;
  }
  return true;
}

}  // namespace

outcome encode(std::string_view text) {
  const std::vector<std::string> lines = split_lines(text);
  long values[8];
  if (lines.empty() || !scan_header(lines[0], values)) return {"", false};
  const long clear_width = values[0], row_count = values[1], row_bytes = values[2];
  if (row_count < 0 || row_bytes < 0 || row_bytes > 65535) return {"", false};

  std::string out;
  for (long value : values) {
    // Only the low 16 bits are kept: 65537 is written as 00 01, and -1 as FF FF.
    out += static_cast<char>(value >> 8 & 0xFF);
    out += static_cast<char>(value & 0xFF);
  }
  std::vector<char> buffer(16, 0);
  auto store = [&](const std::string& line) {
    if (buffer.size() < line.size() + 1) buffer.resize(line.size() + 1, 0);
    for (std::size_t i = 0; i < line.size(); ++i) buffer[i] = line[i];
    buffer[line.size()] = 0;
  };
  // The header's own characters stay in the buffer, so a row that is neither cleared nor covered
  // by a line takes its bits from them.
  store(lines[0]);
  const std::size_t width = 8 * static_cast<std::size_t>(row_bytes);
  if (buffer.size() < width) buffer.resize(width, 0);
  std::size_t next_line = 1;
  for (long row = 0; row < row_count; ++row) {
    if (row_bytes == 0 && next_line >= lines.size()) break;  // nothing more to read or write
    // Without this clearing, old characters show through. At a clear width of 0, "########"
    // followed by "#" packs to 0xFF and then 0xBF, as only position 1 was overwritten, by the
    // terminator; at a width of 8 the second row is 0x80. Stopping at the buffer's end loses
    // nothing, since growth fills with zeros.
    for (long i = 0; i < clear_width && static_cast<std::size_t>(i) < buffer.size(); ++i) {
      buffer[static_cast<std::size_t>(i)] = 0;
    }
    if (next_line < lines.size()) store(lines[next_line++]);
    for (long i = 0; i < row_bytes; ++i) {
      unsigned value = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        value |= (buffer[8 * static_cast<std::size_t>(i) + k] & 1U) << (7 - k);
      }
      out += static_cast<char>(value);
    }
  }
  return {out, true};
}

}  // namespace reference
