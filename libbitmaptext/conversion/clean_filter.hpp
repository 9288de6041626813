// SPDX-License-Identifier: MIT
// git's clean filter for files of pictures and fonts: what git stores of a file in the work
// tree. A conflict leaves the text of the pictures (or of the font) there, which its
// resolution, in any editor or with sed, may leave as text; the filter stores it packed, as
// `bitmaptext pack` packs it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/conversion.hpp"
#include "conversion/picture_files.hpp"

namespace bitmaptext {

// Reads all of in_fd, and writes to out_fd the text packed by `pack_text` (leniently, as
// pack packs it) where the input is a text that packs, and the input as it is otherwise:
// packed pictures, a text that does not pack (one with conflict markers left), any other
// file.
failure clean_file(int in_fd, int out_fd, const io_options& options, const text_packer& pack_text);

// Whether the bytes begin with a text picture's header line: eight numbers, single spaces
// between them, and a newline, as `bitmaptext show` writes it.
bool begins_with_header_line(const std::uint8_t* bytes, std::size_t size);

}  // namespace bitmaptext
