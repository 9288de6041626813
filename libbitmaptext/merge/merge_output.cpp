// SPDX-License-Identifier: MIT
#include "merge/merge_output.hpp"

#include <algorithm>

#include "pixels/pixels.hpp"

namespace bitmaptext {
namespace {

// The array is indexed by the enumerator's value: 0 base, 1 ours, 2 theirs. Reordering merge_side
// would pick the wrong file.
const picture_file& file_of(const merge_files& files, merge_side side) {
  return files[static_cast<std::size_t>(side)];
}

// Elements [first, first + count) of a picture: its header (element 0) and rows.
void write_packed_elements(const picture_file& file, const merge_piece& piece, output_stream& out) {
  const picture_place& p = file.pictures[piece.picture];
  std::size_t row = piece.first, end = piece.first + piece.count;
  if (row == 0) {
    out.write(file.bytes + p.offset, header_bytes);
    ++row;
  }
  // Element e is row e - 1, and rows lie one after another, so a single write covers them.
  // Elements 0 to 2 give the header, then the bytes from row(0) up to row(2), which are rows 0 and
  // 1. A piece that holds the header alone ends with row == end and writes no rows.
  if (row < end) out.write(file.bytes + p.row(row - 1), p.row(end - 1) - p.row(row - 1));
}

void write_rows(const picture_file& file, const picture_place& p, std::size_t first,
                std::size_t end, output_stream& out) {
  const std::size_t row_bytes = p.header.row_bytes();
  // Each packed byte becomes 8 characters, and the newline adds one.
  const std::size_t line = 8 * row_bytes + 1;
  // As many whole lines as the buffer holds: with 2 bytes a row a line is 17 characters, and a
  // buffer of 65536 takes 3855 of them. The floor of 1 keeps the loop advancing, since a batch of
  // 0 would never move `row`.
  const std::size_t batch = std::max<std::size_t>(out.capacity() / line, 1);
  for (std::size_t row = first; row < end && !out.failed();) {
    const std::size_t rows = std::min(end - row, batch);
    expand_rows(file.bytes + p.row(row), row_bytes, rows, out.reserve(rows * line));
    out.commit(rows * line);
    row += rows;
  }
}

void write_header_text(const picture_place& p, output_stream& out) {
  // Room is reserved for the longest header line, but only the length actually written is
  // committed.
  out.commit(write_header_line(p.header, out.reserve(max_header_line)));
}

void write_marker(char sign, std::size_t size, std::string_view label, output_stream& out) {
  for (std::size_t k = 0; k < size; ++k) out.put(sign);
  // An empty label leaves no space after the signs; the separator is written this way.
  if (!label.empty()) {
    out.put(' ');
    out.write(label.data(), label.size());
  }
  out.put('\n');
}

}  // namespace

void write_packed(const merge_plan& plan, const merge_files& files, output_stream& out) {
  for (const merge_piece& piece : plan.pieces) {
    if (out.failed()) return;
    const picture_file& file = file_of(files, piece.side);
    if (piece.what == merge_piece::kind::pictures) {
      // Pictures that follow one another in a file are one run of its bytes.
      const std::size_t begin = file.pictures[piece.picture].offset;
      // Needs a count of at least 1, which the planner ensures by dropping empty stretches.
      const std::size_t end = file.pictures[piece.picture + piece.count - 1].end();
      out.write(file.bytes + begin, end - begin);
    } else if (piece.what == merge_piece::kind::elements) {
      write_packed_elements(file, piece, out);
    }
  }
}

void write_text(const merge_plan& plan, const merge_files& files, const merge_labels& labels,
                output_stream& out) {
  for (const merge_piece& piece : plan.pieces) {
    if (out.failed()) return;
    // Marker pieces keep the default side, ours, so this lookup is valid for them too, though they
    // don't use it.
    const picture_file& file = file_of(files, piece.side);
    switch (piece.what) {
      case merge_piece::kind::pictures:
        for (std::size_t k = piece.picture; k < piece.picture + piece.count; ++k) {
          const picture_place& p = file.pictures[k];
          write_header_text(p, out);
          write_rows(file, p, 0, p.header.row_count(), out);
        }
        break;
      case merge_piece::kind::elements: {
        const picture_place& p = file.pictures[piece.picture];
        std::size_t row = piece.first;
        if (row == 0) {
          write_header_text(p, out);
          ++row;
        }
        // Elements become rows by taking 1 from both ends: first 4 and count 2 give rows 3 and 4.
        // After a header, `row` is already 1, so the rows start at 0.
        write_rows(file, p, row - 1, piece.first + piece.count - 1, out);
        break;
      }
      case merge_piece::kind::ours_marker:
        write_marker('<', labels.marker_size, labels.ours, out);
        break;
      case merge_piece::kind::base_marker:
        write_marker('|', labels.marker_size, labels.base, out);
        break;
      case merge_piece::kind::separator:
        write_marker('=', labels.marker_size, {}, out);
        break;
      case merge_piece::kind::theirs_marker:
        write_marker('>', labels.marker_size, labels.theirs, out);
        break;
    }
  }
}

}  // namespace bitmaptext
