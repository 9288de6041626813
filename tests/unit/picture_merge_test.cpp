// SPDX-License-Identifier: MIT
// The merge of files of pictures, run in this process: the clean cases to their exact packed
// bytes, conflicts to the text of every picture with markers around only the lines in
// conflict, the sides that are not wholly pictures, and output that fails part-way.
#include "merge/picture_merge.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "in_process.hpp"
#include "memory_file.hpp"

namespace {

using bitmaptext::merge_result;
using bitmaptext::picture_conflict;
using outcome = merge_result::outcome;

// A picture before packing. packed() writes words and body as they stand and checks neither
// against the other, so whoever builds one must keep body at rows times row bytes, that is
// words[1] * words[2].
struct picture {
  // Each word is packed into 16 bits, so a value above 0xFFFF would lose its high part.
  std::array<unsigned, 8> words;  // clear width, rows, row bytes, and five more
  std::string body;
};

picture glyph(unsigned n) {
  picture p{{8, 16, 1, n, 16, 0, 0, 0}, {}};
  for (unsigned row = 0; row < 16; ++row) p.body += static_cast<char>((n * 37 + row * 11) & 0xFF);
  return p;
}

// The index is a byte offset into body, which equals the row number only for pictures of one byte
// a row. In the 70-byte rows of the wide picture, 71 is the second byte of row 1. The offset must
// lie within body.
picture with_row(picture p, std::size_t row, unsigned byte) {
  p.body[row] = static_cast<char>(byte);
  return p;
}

// Nothing else is adjusted, so changing word 1 or 2 this way would leave the body at odds with the
// header. The tests use it on words 3, 5 and 7.
picture with_word(picture p, std::size_t word, unsigned value) {
  p.words[word] = value;
  return p;
}

// A row added before `row`, and the row count with it.
picture with_row_added(picture p, std::size_t row, unsigned byte) {
  // Inserting one byte adds one row only where a row is one byte wide. A `row` equal to the row
  // count appends, as with 16 for a glyph.
  p.body.insert(row, 1, static_cast<char>(byte));
  ++p.words[1];
  return p;
}

// The reverse of with_row_added, with the same need for one-byte rows. The row count must not be
// 0, as it is unsigned and would wrap.
picture with_row_removed(picture p, std::size_t row) {
  p.body.erase(row, 1);
  --p.words[1];
  return p;
}

using pictures = std::vector<picture>;

std::string packed(const pictures& all) {
  std::string file;
  for (const picture& p : all) {
    // Words go out high byte first, so a clear width of 560, 0x0230, becomes the bytes 02 30. The
    // header takes 16 bytes, and a whole glyph 32.
    for (const unsigned w : p.words)
      file += {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
    file += p.body;
  }
  return file;
}

// A font of `count` glyphs.
pictures font(unsigned count) {
  pictures all;
  for (unsigned n = 0; n < count; ++n) all.push_back(glyph(n));
  return all;
}

// Takes the list by value and returns the changed copy, so calls can be nested to build up several
// edits while the shared base stays as it was. `at` must be an existing index, since nothing is
// appended.
pictures replaced(pictures all, std::size_t at, const picture& p) {
  all[at] = p;
  return all;
}

struct merged {
  merge_result result;
  std::string out;
};

// Runs one merge with the default conflict style and the two labels that the expected markers
// spell out. The output is read back from the memory file after the merge has returned.
merged merge(const std::string& base, const std::string& ours, const std::string& theirs,
             const bitmaptext::io_options& options = {}) {
  reference::memory_file out;
  // The input points into the string and owns nothing, so the three strings must live until
  // merge_picture_files returns. Temporaries passed to merge() do, since they last to the end of
  // the calling expression.
  const auto input = [](const std::string& s) {
    return bitmaptext::merge_input{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  };
  merge_result result = bitmaptext::merge_picture_files(
      input(base), input(ours), input(theirs), {"ours:f.bin", "theirs:f.bin"}, out.fd(), options);
  return {std::move(result), out.contents()};
}

// The lines of a picture's text, as bitmaptext shows it.
std::vector<std::string> lines_of(const picture& p) {
  // The picture is decoded as a file of its own, so the expected text comes from the decoder and
  // is not written out by hand.
  const std::string text = reference::decode(packed({p})).output;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // The text must end in a newline: if find failed, end + 1 would wrap to 0 and the loop would
    // begin again from the start.
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Lines [first, end) of a picture's text.
std::vector<std::string> part(const picture& p, std::size_t first, std::size_t end) {
  const std::vector<std::string> lines = lines_of(p);
  // Only the end is clamped to the number of lines. `first` must not be beyond it, or the range
  // would be invalid.
  return {lines.begin() + static_cast<std::ptrdiff_t>(first),
          lines.begin() + static_cast<std::ptrdiff_t>(std::min(end, lines.size()))};
}

// Joins lists of lines as well as lists of pictures. The left operand is taken by value and
// extended, so chains such as before + ours_marker + lines_of(p) leave their named operands
// unchanged.
template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> text_lines(const pictures& all) {
  std::vector<std::string> lines;
  for (const picture& p : all) lines = lines + lines_of(p);
  return lines;
}

// The text with every conflict resolved to one side, packed.
std::string resolved(const std::string& text, bool ours) {
  std::string kept;
  // The state is changed by marker lines, which are themselves dropped. There is no state for a
  // base section, so this suits conflicts of two sides with markers of seven characters, which is
  // what merge() yields, and not diff3 or zdiff3 output.
  enum { outside, in_ours, in_theirs } where = outside;
  for (std::size_t at = 0; at < text.size();) {
    // Here the end includes the newline, so kept lines are copied whole and the separator is
    // compared with its newline. As in lines_of, the last line must end in one.
    const std::size_t end = text.find('\n', at) + 1;
    const std::string line = text.substr(at, end - at);
    at = end;
    if (line.rfind("<<<<<<< ", 0) == 0) {
      where = in_ours;
    } else if (line == "=======\n") {
      where = in_theirs;
    } else if (line.rfind(">>>>>>> ", 0) == 0) {
      where = outside;
    } else if (where == outside || (where == in_ours) == ours) {
      // Reached outside a conflict, or in the section of the wanted side: in theirs, (where ==
      // in_ours) is false, which equals `ours` when theirs is asked for.
      kept += line;
    }
  }
  // Packing also checks that the resolved text is well formed, for instance that a header's row
  // count fits the rows below it. A failure is recorded with its error and the test carries on.
  const reference::run_outcome packed = reference::pack_pictures_in_process(kept);
  EXPECT_TRUE(packed.ok) << packed.error;
  return packed.output;
}

TEST(PictureMerge, CleanCasesMergeToTheirPackedBytes) {
  const pictures base = font(6);
  // Three rows of zero bytes: the body is empty, yet the text has four lines, the header and one
  // for each row. The line numbers expected in the conflict test count them.
  const picture empty_rows{{0, 3, 0, 1, 2, 3, 4, 5}, ""};
  const picture no_rows{{8, 0, 1, 0, 0, 0, 0, 0}, ""};
  // A clear width of 560 is 70 bytes a row, and two rows make the 140 bytes of the body.
  const picture wide{{560, 2, 70, 0, 0, 0, 0, 0}, std::string(140, '\x5A')};
  pictures assorted = {glyph(0), empty_rows, glyph(1), no_rows, wide, glyph(2)};
  struct clean_case {
    const char* name;
    pictures base, ours, theirs, merged;
  };
  // Rows next to each other, 3 and 4, are expected to merge without a conflict, so no unchanged
  // line is needed between two changes. Where a row is added, one side alone changes the header
  // from 16 rows to 17, and the merged picture takes that header along with the other side's row.
  // In the case of alike glyphs, base pictures are identical, so only their places tell which one
  // was changed.
  const clean_case cases[] = {
      {"different pictures changed", base, replaced(base, 1, with_row(glyph(1), 3, 0xFF)),
       replaced(base, 4, with_row(glyph(4), 9, 0)),
       replaced(replaced(base, 1, with_row(glyph(1), 3, 0xFF)), 4, with_row(glyph(4), 9, 0))},
      {"different rows of one picture", base, replaced(base, 2, with_row(glyph(2), 3, 0xFF)),
       replaced(base, 2, with_row(glyph(2), 12, 0x81)),
       replaced(base, 2, with_row(with_row(glyph(2), 3, 0xFF), 12, 0x81))},
      {"next rows of one picture", base, replaced(base, 2, with_row(glyph(2), 3, 0xFF)),
       replaced(base, 2, with_row(glyph(2), 4, 0x81)),
       replaced(base, 2, with_row(with_row(glyph(2), 3, 0xFF), 4, 0x81))},
      {"a header word and a row", base, replaced(base, 2, with_word(glyph(2), 5, 7)),
       replaced(base, 2, with_row(glyph(2), 4, 0x81)),
       replaced(base, 2, with_word(with_row(glyph(2), 4, 0x81), 5, 7))},
      {"a row added and a row changed", base, replaced(base, 2, with_row_added(glyph(2), 16, 0x3C)),
       replaced(base, 2, with_row(glyph(2), 1, 0x81)),
       replaced(base, 2, with_row_added(with_row(glyph(2), 1, 0x81), 16, 0x3C))},
      {"pictures inserted on one side",
       base,
       {glyph(0), glyph(40), glyph(41), glyph(1), glyph(2), glyph(3), glyph(4), glyph(5)},
       replaced(base, 4, with_row(glyph(4), 0, 0)),
       {glyph(0), glyph(40), glyph(41), glyph(1), glyph(2), glyph(3), with_row(glyph(4), 0, 0),
        glyph(5)}},
      {"pictures deleted on one side",
       base,
       {glyph(0), glyph(3), glyph(4), glyph(5)},
       replaced(base, 5, with_row(glyph(5), 0, 0)),
       {glyph(0), glyph(3), glyph(4), with_row(glyph(5), 0, 0)}},
      {"pictures added at the end", base, font(8), base, font(8)},
      {"the same change on both sides", base, replaced(base, 3, with_row(glyph(3), 7, 0x42)),
       replaced(base, 3, with_row(glyph(3), 7, 0x42)),
       replaced(base, 3, with_row(glyph(3), 7, 0x42))},
      {"the same change and another", base, replaced(base, 3, with_row(glyph(3), 7, 0x42)),
       replaced(replaced(base, 3, with_row(glyph(3), 7, 0x42)), 0, glyph(9)),
       replaced(replaced(base, 3, with_row(glyph(3), 7, 0x42)), 0, glyph(9))},
      {"pictures without rows, or of empty rows, or wide", assorted,
       replaced(assorted, 1, with_word(empty_rows, 7, 9)),
       replaced(assorted, 4, with_word(wide, 3, 555)),
       replaced(replaced(assorted, 1, with_word(empty_rows, 7, 9)), 4, with_word(wide, 3, 555))},
      {"alike glyphs changed in place",
       pictures(6, glyph(7)),
       replaced(replaced(pictures(6, glyph(7)), 1, with_row(glyph(7), 1, 1)), 4,
                with_row(glyph(7), 4, 4)),
       replaced(pictures(6, glyph(7)), 2, with_row(glyph(7), 2, 2)),
       {glyph(7), with_row(glyph(7), 1, 1), with_row(glyph(7), 2, 2), glyph(7),
        with_row(glyph(7), 4, 4), glyph(7)}},
      {"an empty file on one side", base, {}, base, {}},
      {"all empty", {}, {}, {}, {}},
  };
  for (const clean_case& c : cases) {
    // The expected bytes are the same either way round: a clean merge must not depend on which
    // side is called ours.
    for (const bool swapped : {false, true}) {
      // A packed glyph is 32 bytes, so writes of 33 end at a different offset in each glyph that
      // follows, and writes of 1 split every header word.
      for (const std::size_t write : {std::size_t{0}, std::size_t{1}, std::size_t{33}}) {
        SCOPED_TRACE(std::string(c.name) + (swapped ? ", sides swapped" : "") + ", writes of " +
                     std::to_string(write));
        bitmaptext::io_options options;
        options.write = write;
        const merged run = swapped
                               ? merge(packed(c.base), packed(c.theirs), packed(c.ours), options)
                               : merge(packed(c.base), packed(c.ours), packed(c.theirs), options);
        EXPECT_EQ(run.result.what, outcome::merged);
        EXPECT_TRUE(run.result.conflicts.empty());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both packed files, which are
        // binary, when they differ.
        EXPECT_TRUE(run.out == packed(c.merged));
      }
    }
  }
}

TEST(PictureMerge, ConflictsLeaveEveryPictureAsTextWithMarkersAroundTheLinesInConflict) {
  const picture empty_rows{{0, 3, 0, 1, 2, 3, 4, 5}, ""};
  const picture wide{{560, 2, 70, 0, 0, 0, 0, 0}, std::string(140, '\x5A')};
  const pictures base = {glyph(0), glyph(1), glyph(2), empty_rows, wide, glyph(3)};
  const std::vector<std::string> ours_marker = {"<<<<<<< ours:f.bin"}, separator = {"======="},
                                 theirs_marker = {">>>>>>> theirs:f.bin"};
  // Lines of glyph 2's text, which is picture 3 of the file: its header is line 35.
  const picture g2 = glyph(2);
  const picture ours_g2 = with_row(with_row(g2, 3, 0xFF), 4, 0xFE);
  const picture theirs_g2 = with_row(g2, 4, 0x01);
  const std::vector<std::string> before = text_lines({glyph(0), glyph(1)});
  // Each expected conflict holds the first and last picture and a line of the output, counted from
  // 1. The line is that of the first opening marker: in the first case 34 lines of two glyphs and
  // 4 of the third come before it, giving 39.
  struct conflict_case {
    const char* name;
    pictures ours, theirs;
    std::vector<std::string> text;
    std::vector<picture_conflict> conflicts;
  };
  // Where both sides add a row, their headers agree on 17 rows, but keeping both additions would
  // make 18, so the whole picture goes into the conflict. It does too where one side has 15 rows
  // and the other 16, so that either choice keeps a header that fits its rows. Where ours replaces
  // glyphs 1 and 2 by three others, the conflict spans pictures 2 to 4, and theirs shows glyph 1
  // although it left it alone.
  const conflict_case cases[] = {
      {"rows changed differently, with clean changes around them",
       replaced(replaced(base, 2, ours_g2), 0, with_row(glyph(0), 0, 0)),
       replaced(replaced(base, 2, theirs_g2), 5, with_row(glyph(3), 15, 0)),
       text_lines({with_row(glyph(0), 0, 0), glyph(1)}) + part(g2, 0, 4) + ours_marker +
           part(ours_g2, 4, 6) + separator + part(theirs_g2, 4, 6) + theirs_marker +
           part(g2, 6, 17) + text_lines({empty_rows, wide, with_row(glyph(3), 15, 0)}),
       {{3, 3, 39}}},
      {"two conflicts in one picture, reported once",
       replaced(base, 2, with_row(with_row(g2, 1, 0xF0), 9, 0xF0)),
       replaced(base, 2, with_row(with_row(g2, 1, 0x0F), 9, 0x0F)),
       before + part(g2, 0, 2) + ours_marker + part(with_row(g2, 1, 0xF0), 2, 3) + separator +
           part(with_row(g2, 1, 0x0F), 2, 3) + theirs_marker + part(g2, 3, 10) + ours_marker +
           part(with_row(g2, 9, 0xF0), 10, 11) + separator + part(with_row(g2, 9, 0x0F), 10, 11) +
           theirs_marker + part(g2, 11, 17) + text_lines({empty_rows, wide, glyph(3)}),
       {{3, 3, 37}}},
      {"header lines changed differently",
       replaced(base, 2, with_word(g2, 5, 1)),
       replaced(base, 2, with_word(g2, 5, 2)),
       before + ours_marker + part(with_word(g2, 5, 1), 0, 1) + separator +
           part(with_word(g2, 5, 2), 0, 1) + theirs_marker + part(g2, 1, 17) +
           text_lines({empty_rows, wide, glyph(3)}),
       {{3, 3, 35}}},
      {"a picture deleted on one side and changed on the other",
       {glyph(0), glyph(1), empty_rows, wide, glyph(3)},
       replaced(base, 2, theirs_g2),
       before + ours_marker + separator + lines_of(theirs_g2) + theirs_marker +
           text_lines({empty_rows, wide, glyph(3)}),
       {{3, 3, 35}}},
      {"pictures replaced on one side and changed on the other",
       {glyph(0), glyph(50), glyph(51), glyph(52), empty_rows, wide, glyph(3)},
       replaced(base, 2, theirs_g2),
       text_lines({glyph(0)}) + ours_marker + text_lines({glyph(50), glyph(51), glyph(52)}) +
           separator + text_lines({glyph(1), theirs_g2}) + theirs_marker +
           text_lines({empty_rows, wide, glyph(3)}),
       {{2, 4, 18}}},
      {"rows added on both sides, which no one header can announce",
       replaced(base, 2, with_row_added(g2, 2, 0x11)),
       replaced(base, 2, with_row_added(g2, 12, 0x22)),
       before + ours_marker + lines_of(with_row_added(g2, 2, 0x11)) + separator +
           lines_of(with_row_added(g2, 12, 0x22)) + theirs_marker +
           text_lines({empty_rows, wide, glyph(3)}),
       {{3, 3, 35}}},
      {"a row taken away on one side and changed on the other, whose headers differ",
       replaced(base, 2, with_row_removed(g2, 4)),
       replaced(base, 2, theirs_g2),
       before + ours_marker + lines_of(with_row_removed(g2, 4)) + separator + lines_of(theirs_g2) +
           theirs_marker + text_lines({empty_rows, wide, glyph(3)}),
       {{3, 3, 35}}},
      {"wide rows changed differently",
       replaced(base, 4, with_row(wide, 71, 0)),
       replaced(base, 4, with_row(wide, 71, 1)),
       text_lines({glyph(0), glyph(1), g2, empty_rows}) + part(wide, 0, 2) + ours_marker +
           part(with_row(wide, 71, 0), 2, 3) + separator + part(with_row(wide, 71, 1), 2, 3) +
           theirs_marker + text_lines({glyph(3)}),
       {{5, 5, 58}}},
      {"pictures added at the end, alike and not",
       base + pictures{glyph(4), glyph(5), glyph(6)},
       base + pictures{glyph(4), glyph(5), glyph(60)},
       text_lines(base + pictures{glyph(4), glyph(5)}) + ours_marker + lines_of(glyph(6)) +
           separator + lines_of(glyph(60)) + theirs_marker,
       {{9, 9, 110}}},
  };
  for (const conflict_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t write : {std::size_t{0}, std::size_t{100}}) {
      bitmaptext::io_options options;
      options.write = write;
      const merged run = merge(packed(base), packed(c.ours), packed(c.theirs), options);
      EXPECT_EQ(run.result.what, outcome::conflicts);
      EXPECT_EQ(run.out, joined(c.text));
      EXPECT_EQ(run.result.conflicts, c.conflicts);
      // Nothing of either side is lost: each side's changes are all in the text, and those
      // in conflict are its only changes but the first case's.
      if (&c != &cases[0]) {
        // This holds because in these cases neither side has a clean change that the other lacks.
        // A new case with one would need the treatment of the first case below.
        EXPECT_TRUE(resolved(run.out, true) == packed(c.ours));
        EXPECT_TRUE(resolved(run.out, false) == packed(c.theirs));
      } else {
        // In the first case ours alone changed picture 0 and theirs alone picture 5, both outside
        // the conflict. Those merge cleanly and stay in the text whichever side is chosen, so each
        // expected file takes over the other's clean change.
        pictures ours_taken = c.ours, theirs_taken = c.theirs;
        ours_taken[5] = theirs_taken[5];
        theirs_taken[0] = ours_taken[0];
        EXPECT_TRUE(resolved(run.out, true) == packed(ours_taken));
        EXPECT_TRUE(resolved(run.out, false) == packed(theirs_taken));
      }
    }
  }
}

// Glyphs of a font that share one header line, as most fonts' glyphs do: a blank one, and
// one drawn unlike any other.
picture blank_glyph(std::size_t rows = 16) {
  return {{8, static_cast<unsigned>(rows), 1, 0, 0, 0, 0, 0}, std::string(rows, '\0')};
}
picture drawn_glyph(unsigned n) {
  picture p = blank_glyph();
  for (std::size_t row = 0; row < 16; ++row) {
    // Even rows carry the low byte of n and odd rows the next one, so rows 0 and 1 together tell
    // apart numbers below 65536. Glyphs 0 and 256 both start with 0, but their row 1 is 29 and 30.
    p.body[row] = static_cast<char>(((row % 2 ? n >> 8 : n) + row * 29) & 0xFF);
  }
  return p;
}
// A blank glyph drawn as a letter is: rows 3 to 12 of its 16.
picture letter(unsigned n) {
  picture p = blank_glyph();
  for (std::size_t row = 3; row < 13; ++row) {
    // Setting the bits 0x81 keeps each of these rows from being zero, so a letter differs from a
    // blank glyph in all ten of them.
    p.body[row] = static_cast<char>((n * 13 + row * 7) | 0x81);
  }
  return p;
}

// Merges that once finished cleanly and put a change in the wrong place, and merge correctly
// when the fonts are merged as their texts.
TEST(PictureMerge, ChangesLandWhereTheyWereMadeOrConflict) {
  {
    SCOPED_TRACE("blank glyphs drawn on both sides, a glyph added on one");
    pictures base;
    // Glyphs 128 to 255 are identical blanks, so the content cannot show which of them a side has
    // drawn on; only the place can. Ours draws 200 to 203 and theirs 206 to 209, with two blanks
    // left between.
    for (unsigned n = 0; n < 256; ++n) base.push_back(n < 128 ? drawn_glyph(n) : blank_glyph());
    pictures ours = base, theirs = base, both = base;
    for (unsigned n = 200; n < 204; ++n) ours[n] = both[n] = letter(n);
    for (unsigned n = 206; n < 210; ++n) theirs[n] = both[n] = letter(n);
    ours.push_back(drawn_glyph(256));
    both.push_back(drawn_glyph(256));
    for (const bool swapped : {false, true}) {
      const merged run = swapped ? merge(packed(base), packed(theirs), packed(ours))
                                 : merge(packed(base), packed(ours), packed(theirs));
      EXPECT_EQ(run.result.what, outcome::merged);
      EXPECT_TRUE(run.out == packed(both));
    }
  }
  {
    SCOPED_TRACE("a glyph inserted and another deleted on one side of a large font");
    // A large blank stretch with a few glyphs in it, where ours draws blank glyphs and
    // theirs changes the glyphs.
    pictures base;
    for (unsigned n = 0; n < 20000; ++n) {
      // From 3000 to 14999 only the multiples of 1000 are drawn; elsewhere three glyphs in every
      // seven are blank.
      const bool blank = n >= 3000 && n < 15000 ? n % 1000 != 0 : n % 7 < 3;
      base.push_back(blank ? blank_glyph() : drawn_glyph(n));
    }
    pictures ours = base, theirs = base, both = base;
    for (unsigned n = 5; n < 20000; n += 397) {
      // Blank glyphs are skipped, so in the long blank stretch this loop changes nothing: none of
      // its steps falls on a multiple of 1000 there.
      if (base[n].body == blank_glyph().body) continue;
      theirs[n] = both[n] = with_row(base[n], n % 16, 0x5A);
    }
    for (unsigned n = 4000; n < 15000; n += 1000) theirs[n] = both[n] = with_row(base[n], 3, 0);
    // These numbers end in 100 or 600, so they never meet the multiples of 1000 that theirs
    // changes, and the two sides stay free of conflict.
    for (unsigned n = 3100; n < 15000; n += 500) ours[n] = both[n] = letter(n);
    // The edits above use base indices, so they must come before the size changes, and the later
    // place is erased before the earlier insertion shifts it. Glyph 15004 is a drawn one that
    // theirs leaves alone; otherwise deleting it would conflict. Afterwards ours has 20000
    // pictures again, but those between the two places sit one further on than in the base.
    ours.erase(ours.begin() + 15004);
    both.erase(both.begin() + 15004);
    ours.insert(ours.begin() + 3001, drawn_glyph(30000));
    both.insert(both.begin() + 3001, drawn_glyph(30000));
    for (const bool swapped : {false, true}) {
      const merged run = swapped ? merge(packed(base), packed(theirs), packed(ours))
                                 : merge(packed(base), packed(ours), packed(theirs));
      EXPECT_EQ(run.result.what, outcome::merged);
      EXPECT_TRUE(run.out == packed(both));
    }
  }
  {
    SCOPED_TRACE("a row of one glyph changed differently, a glyph added on one side");
    const picture pixel_1 = with_row(blank_glyph(), 1, 0x10);
    const picture pixel_2 = with_row(blank_glyph(), 1, 0x08);
    // The first two pictures are the same blank glyph. After both sides edit the first one, a
    // blank still follows, and the expected result treats the first as changed in place and not as
    // a new picture before the blank.
    const pictures base = {blank_glyph(), blank_glyph(), drawn_glyph(7)};
    const pictures ours = {pixel_1, blank_glyph(), with_row(drawn_glyph(7), 9, 0)};
    const pictures theirs = {pixel_2, blank_glyph(), drawn_glyph(7), drawn_glyph(8)};
    const merged run = merge(packed(base), packed(ours), packed(theirs));
    EXPECT_EQ(run.result.what, outcome::conflicts);
    const std::vector<std::string> ours_marker = {"<<<<<<< ours:f.bin"}, separator = {"======="},
                                   theirs_marker = {">>>>>>> theirs:f.bin"};
    EXPECT_EQ(run.out,
              joined(part(pixel_1, 0, 2) + ours_marker + part(pixel_1, 2, 3) + separator +
                     part(pixel_2, 2, 3) + theirs_marker + part(pixel_1, 3, 17) +
                     text_lines({blank_glyph(), with_row(drawn_glyph(7), 9, 0), drawn_glyph(8)})));
    EXPECT_EQ(run.result.conflicts, (std::vector<picture_conflict>{{1, 1, 3}}));
  }
  {
    SCOPED_TRACE("rows of one glyph edited, not shifted");
    const picture base{{8, 6, 1, 0, 0, 0, 0, 0}, {'\x00', '\x18', '\x18', '\x18', '\x7e', '\x00'}};
    // Ours begins 18 3c 18 18 where the base begins 00 18 18 18. Its new row 0 equals the old row
    // 1, so it could be read as a row removed and another inserted. The expected conflict instead
    // pairs rows by place: 18 3c against 00 7e, with the rows from 2 on outside it.
    const picture ours = with_row(with_row(base, 0, 0x18), 1, 0x3c);
    const picture theirs = with_row(base, 1, 0x7e);
    const merged run = merge(packed({base}), packed({ours}), packed({theirs}));
    EXPECT_EQ(run.result.what, outcome::conflicts);
    EXPECT_EQ(run.out,
              joined(part(base, 0, 1) + std::vector<std::string>{"<<<<<<< ours:f.bin"} +
                     part(ours, 1, 3) + std::vector<std::string>{"======="} + part(theirs, 1, 3) +
                     std::vector<std::string>{">>>>>>> theirs:f.bin"} + part(base, 3, 7)));
  }
}

// git's conflict styles and marker sizes: the base's lines between ours and theirs, and the
// lines both sides hold at the ends of a conflict left in it (diff3) or taken out (zdiff3).
TEST(PictureMerge, ConflictStylesShowTheBaseAndMarkersTakeTheirSize) {
  using bitmaptext::conflict_style;
  const picture g2 = glyph(2);
  // Both sides make the same change to row 3 and differ in row 4, which gives the conflict a
  // common first line for the styles to treat differently.
  const picture ours_g2 = with_row(with_row(g2, 3, 0xFF), 4, 0xFE);
  const picture theirs_g2 = with_row(with_row(g2, 3, 0xFF), 4, 0x01);
  const pictures base = {glyph(0), g2, glyph(3)};
  const std::vector<std::string> before = lines_of(glyph(0)), after = lines_of(glyph(3));
  // Builds the opening, base, separator and closing markers, each as a list of one line so that
  // operator+ can join them to the picture lines. The separator carries no label.
  const auto markers = [](std::size_t size) {
    return std::array<std::vector<std::string>, 4>{
        std::vector<std::string>{std::string(size, '<') + " o"},
        {std::string(size, '|') + " b"},
        {std::string(size, '=')},
        {std::string(size, '>') + " t"}};
  };
  const auto [o7, b7, s7, t7] = markers(7);
  const auto [o12, b12, s12, t12] = markers(12);
  struct style_case {
    const char* name;
    conflict_style style;
    std::size_t marker_size;
    pictures ours, theirs;
    std::vector<std::string> text;
    std::vector<picture_conflict> conflicts;
  };
  const style_case cases[] = {
      {"merge, markers of 12",
       conflict_style::merge,
       12,
       {glyph(0), ours_g2, glyph(3)},
       {glyph(0), theirs_g2, glyph(3)},
       before + part(ours_g2, 0, 5) + o12 + part(ours_g2, 5, 6) + s12 + part(theirs_g2, 5, 6) +
           t12 + part(g2, 6, 17) + after,
       {{2, 2, 23}}},
      {"diff3",
       conflict_style::diff3,
       7,
       {glyph(0), ours_g2, glyph(3)},
       {glyph(0), theirs_g2, glyph(3)},
       before + part(g2, 0, 4) + o7 + part(ours_g2, 4, 6) + b7 + part(g2, 4, 6) + s7 +
           part(theirs_g2, 4, 6) + t7 + part(g2, 6, 17) + after,
       {{2, 2, 22}}},
      {"zdiff3",
       conflict_style::zdiff3,
       7,
       {glyph(0), ours_g2, glyph(3)},
       {glyph(0), theirs_g2, glyph(3)},
       before + part(ours_g2, 0, 5) + o7 + part(ours_g2, 5, 6) + b7 + part(g2, 4, 6) + s7 +
           part(theirs_g2, 5, 6) + t7 + part(g2, 6, 17) + after,
       {{2, 2, 23}}},
      {"diff3, a picture deleted and changed",
       conflict_style::diff3,
       7,
       {glyph(0), glyph(3)},
       {glyph(0), theirs_g2, glyph(3)},
       before + o7 + b7 + lines_of(g2) + s7 + lines_of(theirs_g2) + t7 + after,
       {{2, 2, 18}}},
  };
  for (const style_case& c : cases) {
    SCOPED_TRACE(c.name);
    reference::memory_file out;
    // The packed files are held in named strings because the inputs below point into their bytes
    // during the merge.
    const std::string b = packed(base), o = packed(c.ours), t = packed(c.theirs);
    const auto input = [](const std::string& file) {
      return bitmaptext::merge_input{reinterpret_cast<const std::uint8_t*>(file.data()),
                                     file.size()};
    };
    // Called directly, as the merge() helper passes neither a style nor a marker size. The labels
    // are given as ours, theirs, base, while the base section stands between the other two in the
    // text.
    const merge_result result = bitmaptext::merge_picture_files(
        input(b), input(o), input(t), {"o", "t", "b", c.marker_size}, out.fd(), {}, c.style);
    EXPECT_EQ(result.what, outcome::conflicts);
    EXPECT_EQ(out.contents(), joined(c.text));
    EXPECT_EQ(result.conflicts, c.conflicts);
  }
}

}  // namespace
