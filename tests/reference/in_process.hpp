// Runs the library's conversions in this process, over in-memory files, with chosen buffer
// sizes, so that their results can be set beside the plain forms in reference.hpp.
#pragma once

#include <string_view>

#include "conversion.hpp"
#include "reference.hpp"

namespace reference {

outcome decode_in_process(std::string_view stream, bitmaptext::io_sizes sizes = {});
outcome encode_in_process(std::string_view text, bitmaptext::io_sizes sizes = {});

// How much output the rules give for this input, without producing it, so that callers can
// pass over inputs that announce gigabytes.
std::size_t decoded_size_bound(std::string_view stream);
std::size_t encoded_size_bound(std::string_view text);

}  // namespace reference
