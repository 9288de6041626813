// SPDX-License-Identifier: MIT
// Runs the library's conversions in this process, over in-memory files, with chosen buffer
// sizes and output that can be made to fail, so that their results can be set beside the
// plain forms in reference.hpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion.hpp"
#include "frame/program.hpp"
#include "reference.hpp"

namespace reference {

// An outcome with the conversion's diagnostic beside it (empty when it succeeded).
struct run_outcome : outcome {
  std::string error;
};

run_outcome decode_in_process(std::string_view stream, const bitmaptext::io_options& = {});
run_outcome encode_in_process(std::string_view text, const bitmaptext::io_options& = {});

// The whole-file conversions, their output buffer `options.write` bytes (the converter's
// own sizes for 0). ok: the file was wholly pictures, or the text was packed; a failed write
// is the error.
run_outcome show_pictures_in_process(std::string_view file, const bitmaptext::io_options& = {});
run_outcome pack_pictures_in_process(std::string_view text, const bitmaptext::io_options& = {});
// The same, strictly or not, the text coming through a pipe: it is kept as it is read.
run_outcome pack_pictures_from_pipe(std::string_view text, bool strict,
                                    const bitmaptext::io_options& = {});

// The options with an output that takes `after` bytes and then fails with `error` as its
// errno, the write that reaches the limit being cut short there. It counts from this call,
// for one conversion at a time.
// Runs "bitmaptext ARGS..." in this process on `input` as its standard input, with its
// standard output and standard error caught.
struct converted {
  std::string out;
  std::string err;
  int status;
};
converted run_file_converter(std::vector<const char*> args, std::string_view input,
                             bitmaptext::frame_options options = {});
// The same with `input` coming through a pipe.
converted run_file_converter_from_pipe(std::vector<const char*> args, std::string_view input,
                                       bitmaptext::frame_options options = {});

bitmaptext::io_options failing_output(bitmaptext::io_options options, std::size_t after, int error);

// The options with an input whose reads give `after` bytes in all and then fail with
// `error`, for one conversion at a time.
bitmaptext::io_options failing_input(bitmaptext::io_options options, std::size_t after, int error);

// How much output the rules give for this input, without producing it, so that callers can
// pass over inputs that announce gigabytes.
std::size_t decoded_size_bound(std::string_view stream);
std::size_t encoded_size_bound(std::string_view text);

}  // namespace reference
