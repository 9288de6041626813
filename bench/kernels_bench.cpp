// The hot loops one by one, for each implementation this processor runs, on one 8192-byte row
// (65536 characters): the width of the throughput benchmark's picture.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "header_scan.hpp"
#include "line_buffer.hpp"
#include "pixels.hpp"

namespace {

using namespace bitmaptext;

constexpr std::size_t row_bytes = 8192;

std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::mt19937 random(1);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

std::string random_row_line() {
  std::string chars(8 * row_bytes, '.');
  expand_bytes(random_bytes(row_bytes).data(), row_bytes, chars.data());
  return chars;
}

const pixel_kernels* kernels_for(const benchmark::State& state) {
  return state.range(0) == 0 ? &portable_kernels() : avx2_kernels();
}

void expand(benchmark::State& state) {
  const pixel_kernels* k = kernels_for(state);
  if (k == nullptr) return state.SkipWithError("no AVX2 here");
  const auto bytes = random_bytes(row_bytes);
  std::string chars(8 * row_bytes, '\0');
  for (auto _ : state) {
    k->expand(bytes.data(), row_bytes, chars.data());
    benchmark::DoNotOptimize(chars.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chars.size()));
  state.SetLabel(k->name);
}

void pack(benchmark::State& state) {
  const pixel_kernels* k = kernels_for(state);
  if (k == nullptr) return state.SkipWithError("no AVX2 here");
  const std::string chars = random_row_line();
  std::vector<std::uint8_t> bytes(row_bytes);
  for (auto _ : state) {
    k->pack(chars.data(), row_bytes, bytes.data());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chars.size()));
  state.SetLabel(k->name);
}

void pack_no_newline(benchmark::State& state) {
  const pixel_kernels* k = kernels_for(state);
  if (k == nullptr) return state.SkipWithError("no AVX2 here");
  const std::string chars = random_row_line();
  std::vector<std::uint8_t> bytes(row_bytes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(k->pack_no_newline(chars.data(), row_bytes, bytes.data()));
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
    buffer.store(chars.data(), chars.size() / 2 + 3);
    benchmark::DoNotOptimize(buffer.row());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (chars.size() / 2)));
}

void header_scan(benchmark::State& state) {
  const std::string line = "65535 65535 65535 65535 65535 65535 65535 65535";
  for (auto _ : state) {
    header_scanner scan;
    scan.feed(line.data(), line.size());
    benchmark::DoNotOptimize(scan.finish());
  }
}

BENCHMARK(expand)->Arg(0)->Arg(1);
BENCHMARK(pack)->Arg(0)->Arg(1);
BENCHMARK(pack_no_newline)->Arg(0)->Arg(1);
BENCHMARK(line_buffer_store_short);
BENCHMARK(header_scan);

}  // namespace

BENCHMARK_MAIN();
