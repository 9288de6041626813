// SPDX-License-Identifier: MIT
// Output that fails part-way, on every path by which each conversion writes: whatever the
// failure point, the output holds exactly the bytes before it and the failed write is
// reported.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <set>
#include <string>

#include "conversion/buffer_sizes.hpp"
#include "frame/program.hpp"
#include "in_process.hpp"

namespace {

// The body is not checked against the rows and row bytes announced, which lets a case pass a body
// that is cut short.
std::string stream_of(unsigned clear, unsigned rows, unsigned row_bytes, std::string body) {
  const unsigned words[8] = {clear, rows, row_bytes, 1, 2, 3, 4, 5};
  std::string stream;
  for (unsigned w : words) stream += {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
  return stream + body;
}

std::string bytes_counting(std::size_t n) {
  std::string bytes(n, '\0');
  // As 37 is odd, the values repeat only after 256 bytes (11, 48, 85 and so on), so bytes lost or
  // out of place show up in a comparison.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
  return bytes;
}

enum class converter { decoder, encoder, show, pack };

struct failure_case {
  const char* path;
  converter run;
  std::string input;
};

// A font of `count` glyphs of 8 x 16 pixels, packed.
std::string font(unsigned count) {
  std::string file;
  for (unsigned n = 0; n < count; ++n) {
    // Skipping n % 7 bytes of a run that much longer always leaves 16, and makes neighbouring
    // glyphs differ: glyph 8 takes 17 bytes, drops the first and starts at 48.
    file += stream_of(8, 16, 1, bytes_counting(16 + n % 7).substr(n % 7));
  }
  return file;
}

// The same as text.
std::string font_text(unsigned count) {
  const std::string file = font(count);
  std::string text;
  // Each glyph is 16 header bytes and 16 rows of one byte, and is decoded alone because the
  // decoder takes one picture at a time.
  for (std::size_t at = 0; at < file.size(); at += 32) {
    text += reference::decode(file.substr(at, 32)).output;
  }
  return text;
}

// The inputs need not be well formed: "decoder row cut short" announces 4 rows of 3 bytes but
// brings 7 bytes, so the conversion itself may end in an error even when no write fails.
const failure_case cases[] = {
    {"decoder header line only", converter::decoder, stream_of(8, 0, 1, "")},
    {"decoder rows", converter::decoder, stream_of(16, 3, 2, bytes_counting(6))},
    {"decoder rows wider than the output buffer", converter::decoder,
     stream_of(0, 3, 70000 / 8, bytes_counting(3 * 8750))},
    {"decoder empty rows", converter::decoder, stream_of(0, 500, 0, "")},
    {"decoder row cut short", converter::decoder, stream_of(16, 4, 3, bytes_counting(7))},
    {"decoder many reads", converter::decoder, stream_of(0, 300, 700, bytes_counting(300 * 700))},
    {"encoder header only", converter::encoder, "-1 0 0 65535 65536 1 -2 256\n"},
    {"encoder full rows", converter::encoder,
     "16 3 2 0 0 0 0 0\n#.#..#.#....####\n########........\n.#.#.#.#.#.#.#.#\n"},
    {"encoder short rows", converter::encoder, "4 3 2 0 0 0 0 0\n#.#\n####\n.\n"},
    {"encoder rows from the buffer after the input ends", converter::encoder,
     "8 40 3 0 0 0 0 0\n#.#.#.\n"},
    {"encoder empty rows", converter::encoder, "0 9 0 0 0 0 0 0\n\n\n\n"},
    {"encoder repeated block of a blank canvas", converter::encoder, "0 100 65535 0 0 0 0 0\n"},
    {"encoder repeated block of narrow rows", converter::encoder, "64 1000000 8 0 0 0 0 0\n"},
    {"whole file shown past its output buffer", converter::show, font(4000)},
    {"whole file packed past its output buffer", converter::pack, font_text(9000)},
};

// Each converter's own output buffer, for an output of this size.
std::size_t own_write_size(converter run, std::size_t output) {
  // The decoder's size depends on the length of the output, the others' are constants; encoder and
  // pack share the default branch.
  switch (run) {
    case converter::decoder:
      return bitmaptext::decode_sizes_for(output).write;
    case converter::show:
      return bitmaptext::show_write_size;
    default:
      return bitmaptext::encode_write_size;
  }
}

// What the conversion gives when no write fails. For show and pack this comes from the same
// in-process converter with default options, so those cases compare a failing run with an
// undisturbed one and do not check the conversion itself.
reference::outcome expected_of(const failure_case& c) {
  switch (c.run) {
    case converter::decoder:
      return reference::decode(c.input);
    case converter::encoder:
      return reference::encode(c.input);
    case converter::show:
      return reference::show_pictures_in_process(c.input);
    case converter::pack:
      return reference::pack_pictures_in_process(c.input);
  }
  return {};
}

reference::run_outcome run_in_process(const failure_case& c,
                                      const bitmaptext::io_options& options) {
  switch (c.run) {
    case converter::decoder:
      return reference::decode_in_process(c.input, options);
    case converter::encoder:
      return reference::encode_in_process(c.input, options);
    case converter::show:
      return reference::show_pictures_in_process(c.input, options);
    case converter::pack:
      return reference::pack_pictures_in_process(c.input, options);
  }
  return {};
}

// Every failure point in short outputs; in long ones the edges, the buffer boundaries and a
// sample of the rest.
std::set<std::size_t> failure_points(std::size_t size, std::size_t write_size) {
  constexpr std::size_t most = 40;
  std::set<std::size_t> points;
  // The loop includes size itself, the one point here at which no write fails.
  if (size <= 600) {
    for (std::size_t n = 0; n <= size; ++n) points.insert(n);
    return points;
  }
  // Seeding with the size makes the sample the same on every run, so a failure can be repeated.
  std::mt19937 random(static_cast<unsigned>(size));
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16},
                        std::size_t{17}, size - 1, size, size + 1})
    points.insert(n);
  // The eight points above come first and each edge adds at most three, so with no duplicates four
  // edges reach the limit of 20 and the rest is left to the random sample. With a write size of
  // 100 those are 100, 200, 300 and 400. The write size must not be 0, or the edge would never
  // advance.
  for (std::size_t edge = write_size; edge < size && points.size() < most / 2; edge += write_size) {
    points.insert(edge - 1), points.insert(edge), points.insert(edge + 1);
  }
  while (points.size() < most) points.insert(random() % size);
  return points;
}

TEST(OutputFailure, EveryPathReportsAndKeepsTheBytesBeforeIt) {
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.path);
    const reference::outcome expected = expected_of(c);
    // The whole-file cases are whole files, and convert.
    ASSERT_TRUE(expected.ok || c.run == converter::decoder || c.run == converter::encoder);
    // The programs' own buffer sizes, and small ones that write in many pieces (for outputs
    // and inputs small enough that this stays quick).
    for (const bitmaptext::io_options& sizes :
         {bitmaptext::io_options{}, bitmaptext::io_options{5, 100}}) {
      // Only the small buffers are skipped. The million rows of 8 bytes pack to about 8 MB, over
      // the 1 MiB limit, and the 4000 glyphs to show are 128000 bytes of input, over 64 KiB.
      if (sizes.write != 0 && (expected.output.size() > (1 << 20) || c.input.size() > (1 << 16))) {
        continue;
      }
      // A write size of 0 in the options stands for the converter's own, which has to be looked up
      // so that the failure points fall around its real boundaries.
      const std::size_t write_size =
          sizes.write ? sizes.write : own_write_size(c.run, expected.output.size());
      for (const std::size_t after : failure_points(expected.output.size(), write_size)) {
        for (const int error : {ENOSPC, EPIPE, EIO}) {
          const bitmaptext::io_options options = reference::failing_output(sizes, after, error);
          const reference::run_outcome actual = run_in_process(c, options);
          // A limit at or past the end is never hit, so the run must match the undisturbed one,
          // including its error if the input was cut short.
          if (after >= expected.output.size()) {
            ASSERT_EQ(actual.output, expected.output) << "failing after " << after;
            ASSERT_EQ(actual.ok, expected.ok) << "failing after " << after;
            continue;
          }
          ASSERT_EQ(actual.output.size(), after);
          // Compared as a plain condition, so that a mismatch does not print two outputs that can
          // be megabytes long; the sizes were checked just before.
          ASSERT_TRUE(actual.output == expected.output.substr(0, after))
              << "failing after " << after;
          // The message must come from the errno injected, which is why three different ones are
          // tried at each point.
          ASSERT_EQ(actual.error, bitmaptext::describe(bitmaptext::failure::write(error)))
              << "failing after " << after;
        }
      }
    }
  }
}

}  // namespace
