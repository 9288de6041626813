// SPDX-License-Identifier: MIT
// Any file of pictures goes through carray and uncarray unchanged, in every layout; and any
// bytes given to uncarray are refused with nothing written, or give a file that comes back
// through carray and uncarray the same. The input's bytes make the file: pictures one after
// another, each header's row count and bytes a row cut down so that the input holds its
// body. Choice 0 picks the buffer sizes, choices 1 and 2 a failure of carray's output, and
// choice 3 the layout that the sizes and the failure are tried in.
#include <algorithm>
#include <iterator>
#include <string>

#include "c_source/reader.hpp"
#include "c_source/writer.hpp"
#include "conversion/buffer_sizes.hpp"
#include "fuzz_input.hpp"
#include "memory_file.hpp"

namespace {

using bitmaptext::byte_layout;

constexpr byte_layout layouts[] = {byte_layout::rows, byte_layout::rows_lsb, byte_layout::pages,
                                   byte_layout::columns, byte_layout::columns_lsb};

// A source takes about 14 characters a byte of pictures and 100 a picture; past carray's
// output buffer, more source crosses no new kind of buffer end, and only slows each run.
constexpr std::size_t source_limit = bitmaptext::decode_write_size + 4096;
// Reads of a few bytes cost a call each: longer sources are read in the usual pieces only,
// and their reader's refills are met by the sources of more than one read.
constexpr std::size_t small_reads_limit = std::size_t{1} << 13;

std::size_t word_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[2 * i]) << 8 |
                                  static_cast<std::uint8_t>(bytes[2 * i + 1]));
}

// Pictures from the input's bytes: a header of 16, its shape cut down to fit what follows.
std::string pictures_from(std::string_view bytes, std::size_t& count) {
  std::string file;
  count = 0;
  while (bytes.size() >= 16) {
    std::string header(bytes.substr(0, 16));
    bytes.remove_prefix(16);
    const std::size_t row_bytes = word_at(header, 2) % 40;
    const std::size_t rows = row_bytes == 0
                                 ? word_at(header, 1) % 300
                                 : std::min(word_at(header, 1), bytes.size() / row_bytes);
    header[2] = static_cast<char>(rows >> 8), header[3] = static_cast<char>(rows);
    header[4] = static_cast<char>(row_bytes >> 8), header[5] = static_cast<char>(row_bytes);
    file += header;
    file += bytes.substr(0, rows * row_bytes);
    bytes.remove_prefix(rows * row_bytes);
    ++count;
  }
  return file;
}

struct source_written {
  std::string source;
  bitmaptext::c_source_written result;
};

source_written carray(const std::string& file, byte_layout layout,
                      const bitmaptext::io_options& io) {
  reference::memory_file in(file), out;
  bitmaptext::c_source_options options;
  options.layout = layout, options.name = "fuzz", options.io = io;
  const bitmaptext::c_source_written result =
      bitmaptext::write_c_source(in.fd(), out.fd(), options);
  return {out.contents(), result};
}

struct file_read {
  std::string file;
  bitmaptext::c_source_outcome outcome;
};

file_read uncarray(std::string_view source, const bitmaptext::io_options& io) {
  reference::memory_file in(source), out;
  const bitmaptext::c_source_outcome outcome =
      bitmaptext::read_c_source(in.fd(), out.fd(), std::nullopt, io);
  return {out.contents(), outcome};
}

[[noreturn]] void stop(const char* why, std::size_t a = 0, std::size_t b = 0) {
  std::fprintf(stderr, "%s (%zu, %zu)\n", why, a, b);
  std::abort();
}

bool same_refusal(const bitmaptext::c_source_refusal& a, const bitmaptext::c_source_refusal& b) {
  return a.what == b.what && a.line == b.line && a.found == b.found && a.value == b.value &&
         a.expected == b.expected && a.picture == b.picture;
}

// The file comes back from its source in every layout, whatever the buffer sizes; an output
// that fails part-way gets the first bytes of the source, and the failure is reported.
void require_round_trip(const std::string& file, const fuzz::choices& choice, byte_layout chosen) {
  for (const byte_layout layout : layouts) {
    const source_written written = carray(file, layout, {});
    if (written.result.failed ||
        written.result.what != bitmaptext::c_source_written::problem::none) {
      stop("carray failed on pictures");
    }
    if (written.source.size() > source_limit) return;
    const file_read back = uncarray(written.source, {});
    if (back.outcome.failed || back.outcome.refused) {
      stop("uncarray refused carray's source: line, kind", back.outcome.refused.line,
           static_cast<std::size_t>(back.outcome.refused.what));
    }
    if (back.file != file) {
      stop("uncarray did not give the file back", back.file.size(), file.size());
    }
    // Small buffers and a failing output cost calls: they are tried in one layout.
    if (layout != chosen) continue;
    if (carray(file, layout, choice.sizes).source != written.source) {
      stop("carray's source depends on its buffer sizes", written.source.size());
    }
    if (written.source.size() <= small_reads_limit &&
        uncarray(written.source, choice.sizes).file != file) {
      stop("uncarray with small buffers did not give the file back");
    }
    if (choice.write_error == 0) continue;
    const std::size_t after = choice.fail_at * (written.source.size() + 1) >> 14;
    const source_written failing =
        carray(file, layout, reference::failing_output({}, after, choice.write_error));
    const bool cut = after < written.source.size();
    if (failing.source != written.source.substr(0, std::min(after, written.source.size())) ||
        (failing.result.failed.what == bitmaptext::failure::kind::cannot_write) != cut) {
      stop("a failing output is not a source cut short and reported", after, failing.source.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::fuzz_input in = fuzz::split(data, size);
  const fuzz::choices choice = fuzz::choices_from(in);
  const byte_layout chosen = layouts[in.choice(3) % std::size(layouts)];

  std::size_t count = 0;
  const std::string file = pictures_from(in.input, count);
  if (file.size() * 14 + count * 100 <= source_limit) require_round_trip(file, choice, chosen);

  // Any bytes as a source: refused having written nothing, or a file that comes back.
  const file_read read = uncarray(in.input, {});
  if (in.input.size() <= small_reads_limit) {
    const file_read small = uncarray(in.input, choice.sizes);
    if (small.file != read.file || !same_refusal(small.outcome.refused, read.outcome.refused)) {
      stop("uncarray's reading depends on its buffer sizes: lines", small.outcome.refused.line,
           read.outcome.refused.line);
    }
  }
  if (read.outcome.failed) stop("uncarray failed to read or write a memory file");
  if (read.outcome.refused) {
    if (!read.file.empty()) stop("a refused source wrote bytes", read.file.size());
    if (read.outcome.refused.line == 0) stop("a refusal names no line");
    return 0;
  }
  if (read.file.size() * 14 <= source_limit) require_round_trip(read.file, {}, chosen);
  return 0;
}
