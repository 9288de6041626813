// SPDX-License-Identifier: MIT
// The words of what stops a conversion of a whole file of pictures (show, pack, carray): where
// the pictures end, and why a text is refused, at its line and column.
#pragma once

#include "conversion/picture_files.hpp"
#include "frame/outcome.hpp"

namespace bitmaptext {

outcome picture_file_outcome(const file_failure& failed);

}  // namespace bitmaptext
