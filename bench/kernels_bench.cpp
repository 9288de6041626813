// SPDX-License-Identifier: MIT
// The hot loops one by one, for each implementation this processor runs, on one 8192-byte row
// (65536 characters): the width of the throughput benchmark's picture; then both conversions
// whole, in memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "conversion/conversion.hpp"
#include "conversion/line_buffer.hpp"
#include "format/header_scan.hpp"
#include "memory_file.hpp"
#include "pixels/pixels.hpp"

namespace {

using namespace bitmaptext;

// The text header in encode_text_picture spells this number out as 8192 and stream_of_rows stores
// it in two bytes, so a change here must be carried over there and stay within 65535.
constexpr std::size_t row_bytes = 8192;

// The seed is fixed, so the kernels all work on the same bytes in every run and their times can be
// compared. Of each 32-bit draw the cast keeps the low eight bits.
std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::mt19937 random(1);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

std::string random_row_line() {
  std::string chars(8 * row_bytes, '.');
  // The temporary vector lives until the end of this statement, so its data outlasts the call.
  expand_bytes(random_bytes(row_bytes).data(), row_bytes, chars.data());
  return chars;
}

void expand(benchmark::State& state, const pixel_kernels* k) {
  const auto bytes = random_bytes(row_bytes);
  std::string chars(8 * row_bytes, '\0');
  for (auto _ : state) {
    k->expand(bytes.data(), row_bytes, chars.data());
    benchmark::DoNotOptimize(chars.data());
  }
  // Counts characters rather than packed bytes, 65536 per iteration, as pack does, so that the
  // rates of the two directions can be set side by side.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chars.size()));
  state.SetLabel(k->name);
}

void pack(benchmark::State& state, const pixel_kernels* k) {
  const std::string chars = random_row_line();
  std::vector<std::uint8_t> bytes(row_bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(k->pack(chars.data(), row_bytes, bytes.data()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chars.size()));
  state.SetLabel(k->name);
}

// A short line over the row before it: the encoder's path for hand-drawn pictures.
void line_buffer_store_short(benchmark::State& state) {
  const std::string chars = random_row_line();
  line_buffer buffer(row_bytes);
  for (auto _ : state) {
    buffer.clear(64);
    // The length is 65536 / 2 + 3 = 32771 characters: 4096 whole bytes and three characters more,
    // so the line ends inside a byte.
    buffer.store(chars.data(), chars.size() / 2 + 3);
    benchmark::DoNotOptimize(buffer.row());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (chars.size() / 2)));
}

// Narrow rows many at a time, as both conversions take them: 64 KiB of packed rows of
// state.range(0) bytes, and their lines.
void expand_narrow_rows(benchmark::State& state) {
  const auto narrow = static_cast<std::size_t>(state.range(0));
  // The division rounds down: rows of 31 bytes give 2114 of them, 65534 bytes in all. The buffers
  // and the rates are therefore worked out from rows, not from 64 KiB.
  const std::size_t rows = 65536 / narrow;
  const auto bytes = random_bytes(rows * narrow);
  // A line takes eight characters per byte and its newline, so 2114 rows of 31 bytes need 2114 x
  // 249 = 526386 characters.
  std::string text(rows * (8 * narrow + 1), '\0');
  for (auto _ : state) {
    expand_rows(bytes.data(), narrow, rows, text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}

// Each implementation's path for narrow rows, called straight.
void pack_narrow_rows(benchmark::State& state, const pixel_kernels* k) {
  const auto narrow = static_cast<std::size_t>(state.range(0));
  const std::size_t rows = 65536 / narrow;
  const auto bytes = random_bytes(rows * narrow);
  std::string text(rows * (8 * narrow + 1), '\0');
  expand_rows(bytes.data(), narrow, rows, text.data());
  std::vector<std::uint8_t> packed(bytes.size());
  for (auto _ : state) {
    // The lines come from expand_rows, so the kernel has to take all of them. With a smaller count
    // the rates below would claim work that was not done, so the benchmark ends with an error
    // instead.
    if (k->pack_narrow_rows(text.data(), narrow, rows, packed.data()) != rows) {
      return state.SkipWithError("lines not whole");
    }
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
  state.SetLabel(k->name);
}

// C source's lines of one byte, as carray writes a font eight pixels wide: 4096 of them.
void byte_lines(benchmark::State& state, const pixel_kernels* k) {
  constexpr std::size_t lines = 4096;
  std::string text;
  for (const std::uint8_t byte : random_bytes(lines)) {
    char line[32];
    std::snprintf(line, sizeof line, "  0x%02x, /* ", byte);
    std::string drawing(8, '.');
    expand_bytes(&byte, 1, drawing.data());
    text += line + drawing + " */\n";
  }
  std::vector<std::uint8_t> bytes(lines);
  for (auto _ : state) {
    if (k->read_byte_lines(text.data(), text.size(), bytes.data(), lines) != lines) {
      return state.SkipWithError("lines not read");
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
  state.SetLabel(k->name);
}

void header_scan(benchmark::State& state) {
  const std::string line = "65535 65535 65535 65535 65535 65535 65535 65535";
  for (auto _ : state) {
    // A scanner gathers its numbers across feeds, so each pass needs a fresh one, and its
    // construction is part of the time measured.
    header_scanner scan;
    scan.feed(line.data(), line.size());
    benchmark::DoNotOptimize(scan.finish());
  }
}

// Whole conversions of 256 rows of 8192 bytes from an in-memory file to /dev/null: the
// kernels with the reading, line finding and writing around them.
std::string stream_of_rows(std::size_t rows) {
  // Three header words, high byte first: zero, the row count and the row bytes. For 256 rows of
  // 8192 bytes they are 00 00 01 00 20 00. The casts keep the low eight bits, so rows must not
  // exceed 65535. The resize below fills the header up to its 16 bytes with zeros.
  std::string stream = {'\0',
                        '\0',
                        static_cast<char>(rows >> 8),
                        static_cast<char>(rows),
                        static_cast<char>(row_bytes >> 8),
                        static_cast<char>(row_bytes)};
  stream.resize(16, '\0');
  const auto body = random_bytes(rows * row_bytes);
  stream.append(body.begin(), body.end());
  return stream;
}

template <class Conversion>
void convert(benchmark::State& state, Conversion conversion, const std::string& input,
             std::size_t text_bytes) {
  const reference::memory_file in(input);
  const int out = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    // A conversion leaves the offset where it stopped reading. Without this rewind the second
    // iteration would start at the end of the input and fail.
    lseek(in.fd(), 0, SEEK_SET);
    if (!conversion(in.fd(), out, {}).ok()) return state.SkipWithError("conversion failed");
  }
  close(out);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_bytes));
}

void decode_stream(benchmark::State& state) {
  const std::string stream = stream_of_rows(256);
  // The rate is reckoned on the row lines, 256 x 65537 = 16777472 characters; the header line is
  // not counted.
  convert(state, decode_bitmap, stream, 256 * (8 * row_bytes + 1));
}

void encode_text_picture(benchmark::State& state) {
  const std::string stream = stream_of_rows(256);
  // The second and third numbers must agree with the rows appended below: 256 lines of 8 x 8192
  // characters.
  std::string text = "0 256 8192 0 0 0 0 0\n";
  for (std::size_t row = 0; row < 256; ++row) {
    std::string line(8 * row_bytes, '.');
    // Skips the 16-byte stream header, then takes one packed row after another.
    expand_bytes(reinterpret_cast<const std::uint8_t*>(stream.data()) + 16 + row * row_bytes,
                 row_bytes, line.data());
    text += line + '\n';
  }
  convert(state, encode_text, text, text.size());
}

BENCHMARK(line_buffer_store_short);
BENCHMARK(expand_narrow_rows)->Arg(1)->Arg(2)->Arg(4)->Arg(16)->Arg(31);
BENCHMARK(header_scan);
BENCHMARK(decode_stream);
BENCHMARK(encode_text_picture);

}  // namespace

int main(int argc, char** argv) {
  // The kernels one by one: every implementation that runs on this processor.
  for (const pixel_kernels* kernels : all_kernels()) {
    // A kernel may use instructions this processor lacks, so it must not even be registered
    // without this check.
    if (!kernels->supported()) continue;
    benchmark::RegisterBenchmark((std::string("expand/") + kernels->name).c_str(), expand, kernels);
    benchmark::RegisterBenchmark((std::string("pack/") + kernels->name).c_str(), pack, kernels);
    benchmark::RegisterBenchmark((std::string("pack_narrow_rows/") + kernels->name).c_str(),
                                 pack_narrow_rows, kernels)
        ->Arg(1)
        ->Arg(2)
        ->Arg(3)
        ->Arg(4)
        ->Arg(8)
        ->Arg(15)
        ->Arg(16)
        ->Arg(17)
        ->Arg(31);
    benchmark::RegisterBenchmark((std::string("read_byte_lines/") + kernels->name).c_str(),
                                 byte_lines, kernels);
  }
  benchmark::Initialize(&argc, argv);
  // Initialize takes its own flags out of argv, so whatever is left is an argument nobody knows.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
