// SPDX-License-Identifier: MIT
// Any three files merged as files of pictures. The input is the lengths of the base and of
// ours (two bytes each, high byte first), then the base, ours and theirs. A merge is not made
// unless all three are wholly pictures; where two of them are the same it is clean and
// gives what git would take; swapping ours and theirs changes no clean merge and no count of
// conflicts; a clean merge is wholly pictures; a conflict's text holds its markers in order,
// each conflict's line being one that opens a conflict; and output that fails part-way keeps
// the bytes before it. Choice 0 picks the output buffer's size, choices 1 and 2 a failure of
// the output. The same bytes also draw a font whose true merge is known (merge_cases.hpp): a
// clean merge of it must be that merge, and a true conflict must conflict.
#include <random>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "memory_file.hpp"
#include "merge/picture_merge.hpp"
#include "merge_cases.hpp"

namespace {

using bitmaptext::merge_result;
using outcome = merge_result::outcome;

struct merged {
  merge_result result;
  std::string out;
};

merged merge(const std::string& base, const std::string& ours, const std::string& theirs,
             const bitmaptext::io_options& options = {}) {
  reference::memory_file out;
  const auto input = [](const std::string& s) {
    return bitmaptext::merge_input{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  };
  merge_result result = bitmaptext::merge_picture_files(input(base), input(ours), input(theirs),
                                                        {"ours:f", "theirs:f"}, out.fd(), options);
  return {std::move(result), out.contents()};
}

[[noreturn]] void stop(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::abort();
}

std::size_t word_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[2 * i]) << 8 |
                                  static_cast<std::uint8_t>(bytes[2 * i + 1]));
}

// Whether the file is pictures to its last byte; the text of its pictures in `text`.
bool wholly_pictures(std::string_view file, std::size_t& text) {
  std::size_t at = 0;
  text = 0;
  while (file.size() - at >= 16) {
    const std::size_t rows = word_at(file.substr(at), 1), row_bytes = word_at(file.substr(at), 2);
    if (16 + rows * row_bytes > file.size() - at) return false;
    text += 48 + rows * (8 * row_bytes + 1);
    at += 16 + rows * row_bytes;
  }
  return at == file.size();
}

// The lines of a conflict's text must be pictures and conflicts in order: "<<<<<<< ours:f",
// then "=======", then ">>>>>>> theirs:f"; each conflict's line opens one.
void require_markers_in_order(const merged& run) {
  std::vector<std::uint64_t> opening;
  int state = 0;  // 0 outside, 1 in ours, 2 in theirs
  std::uint64_t line = 0;
  for (std::size_t at = 0; at < run.out.size();) {
    const std::size_t end = run.out.find('\n', at);
    if (end == std::string::npos) stop("the conflict's text does not end with a newline");
    const std::string_view text(run.out.data() + at, end - at);
    at = end + 1;
    ++line;
    if (text == "<<<<<<< ours:f") {
      if (state != 0) stop("a conflict opens inside a conflict");
      state = 1;
      opening.push_back(line);
    } else if (text == "=======") {
      if (state != 1) stop("a separator outside ours");
      state = 2;
    } else if (text == ">>>>>>> theirs:f") {
      if (state != 2) stop("a conflict closes outside theirs");
      state = 0;
    }
  }
  if (state != 0 || opening.empty()) stop("the conflicts are not closed, or there are none");
  std::size_t next = 0;
  for (const bitmaptext::picture_conflict& c : run.result.conflicts) {
    while (next < opening.size() && opening[next] < c.line) ++next;
    if (next == opening.size() || opening[next] != c.line) {
      stop("a conflict's line opens no conflict");
    }
    if (c.first_picture == 0 || c.last_picture < c.first_picture) stop("a conflict's pictures");
  }
}

void require_the_true_merge(const std::uint8_t* data, std::size_t size) {
  // The bytes, two to a number, and then numbers of their own, since a glyph drawn unlike any
  // other may take many.
  std::size_t next = 0;
  std::minstd_rand more(static_cast<std::uint32_t>(size));
  const reference::draw_number draw = [&](std::uint32_t n) {
    if (next + 2 > size) return static_cast<std::uint32_t>(more() % n);
    const auto number = static_cast<std::uint32_t>(data[next] << 8 | data[next + 1]);
    next += 2;
    return number % n;
  };
  const reference::merge_case c = reference::random_merge_case(draw);
  const merged run = merge(c.base, c.ours, c.theirs);
  if (run.result.what == outcome::merged && (c.conflict || run.out != c.merged)) {
    stop(c.conflict ? "a true conflict merges cleanly" : "a clean merge is not the true one");
  }
  if (run.result.what != outcome::merged && run.result.what != outcome::conflicts) {
    stop("a font is not merged");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  require_the_true_merge(data, size);
  const fuzz::fuzz_input in = fuzz::split(data, size);
  const fuzz::choices choice = fuzz::choices_from(in);
  if (in.input.size() < 4) return 0;
  const std::string_view files = in.input.substr(4);
  const std::size_t base_size = std::min(word_at(in.input, 0), files.size());
  const std::size_t ours_size = std::min(word_at(in.input, 1), files.size() - base_size);
  const std::string base(files.substr(0, base_size)), ours(files.substr(base_size, ours_size)),
      theirs(files.substr(base_size + ours_size));
  std::size_t text = 0, largest = 0;
  bool whole = true;
  for (const std::string* file : {&base, &ours, &theirs}) {
    whole = wholly_pictures(*file, text) && whole;
    largest += text;
  }
  if (largest > fuzz::decode_output_limit) return 0;

  const merged run = merge(base, ours, theirs, choice.sizes);
  if (!whole) {
    if (run.result.what != outcome::not_pictures || !run.out.empty()) {
      stop("a side that is not wholly pictures is merged, or something is written");
    }
    return 0;
  }
  if (run.result.what == outcome::not_pictures || run.result.what == outcome::cannot_write) {
    stop("three files of pictures are not merged");
  }
  const std::string* taken = ours == theirs || base == theirs ? &ours
                             : base == ours                   ? &theirs
                                                              : nullptr;
  if (taken != nullptr && (run.result.what != outcome::merged || run.out != *taken)) {
    stop("a merge where two files are the same does not take the other");
  }
  if (run.result.what == outcome::merged) {
    if (!run.result.conflicts.empty()) stop("a clean merge has conflicts");
    std::size_t shown = 0;
    if (!wholly_pictures(run.out, shown)) stop("a clean merge is not wholly pictures");
  } else {
    require_markers_in_order(run);
  }
  const merged swapped = merge(base, theirs, ours);
  if (swapped.result.what != run.result.what ||
      swapped.result.conflicts.size() != run.result.conflicts.size() ||
      (run.result.what == outcome::merged && swapped.out != run.out)) {
    stop("swapping ours and theirs changes the merge");
  }

  // Output that fails part-way: the bytes before the failure, and the failure said.
  if (choice.write_error == 0) return 0;
  const std::size_t after = choice.fail_at * (run.out.size() + 1) >> 14;
  const merged failing =
      merge(base, ours, theirs, reference::failing_output(choice.sizes, after, choice.write_error));
  if (after >= run.out.size()) {
    if (failing.out != run.out || failing.result.what != run.result.what) {
      stop("an output that does not fail changes the merge");
    }
  } else if (failing.result.what != outcome::cannot_write ||
             failing.result.failed.error != choice.write_error ||
             failing.out != run.out.substr(0, after)) {
    stop("an output that fails part-way is not reported, or is not the bytes before it");
  }
  return 0;
}
