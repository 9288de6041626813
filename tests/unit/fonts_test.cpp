// SPDX-License-Identifier: MIT
// Fonts through bitmaptext show and pack: PSF1, PSF2 and BDF files made here, shown, edited
// and packed back; and the files and texts that are refused, with the place each names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "in_process.hpp"

namespace {

using reference::run_file_converter;

// What bitmaptext says of a place in the text or file it read on standard input.
std::string placed(std::uint64_t line, std::uint64_t column, const std::string& words) {
  // Column 0 stands for a message about the whole line and is left out: 13 and 0 give "<stdin>:13:
  // ", 8 and 7 give "<stdin>:8:7: ". The words bring their own newline.
  std::string at = "<stdin>:" + std::to_string(line);
  if (column != 0) at += ":" + std::to_string(column);
  return at + ": " + words;
}

// Four bytes, least significant first, as PSF2 stores its header fields: 32 becomes 20 00 00 00.
std::string little(std::uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
  return bytes;
}

// A PSF1 font of 8 x `height` glyphs whose bytes count up from each glyph's number, with a
// Unicode table (mode bit 2) of `table` when that is not empty.
std::string psf1(std::uint8_t mode, std::uint8_t height, const std::string& table = {}) {
  // The header is four bytes: two of magic, the mode and the bytes per glyph. The mode is written
  // as given, whatever the table, so a caller that passes a table also passes a mode that
  // announces it, 2 or 6 in these tests.
  std::string font = {'\x36', '\x04', static_cast<char>(mode), static_cast<char>(height)};
  const int glyphs = (mode & 1) != 0 ? 512 : 256;
  for (int g = 0; g < glyphs; ++g) {
    // Each glyph starts 7 above the one before and the value is cut to a byte: glyph 1 has rows
    // 07, 08 and so on, and glyph 37 starts at 259, which is stored as 03.
    for (int r = 0; r < height; ++r) font += static_cast<char>(g * 7 + r);
  }
  return font + table;
}

// A PSF2 font of `glyphs` glyphs of width x height, every byte of them 0xFF (bits past the
// width set, as Terminus keeps some), and flags 1 with `table` when that is not empty.
std::string psf2(std::uint32_t glyphs, std::uint32_t width, std::uint32_t height,
                 const std::string& table = {}) {
  // Rows are padded to whole bytes: a width of 12 takes 2 bytes, so 4 rows make a charsize of 8.
  const std::uint32_t charsize = height * ((width + 7) / 8);
  // Eight fields of four bytes, 32 in all, which is also the headersize written here: magic,
  // version, headersize, flags, length, charsize, height, width. The glyphs therefore start at
  // byte 32, the offset the tests below count from.
  std::string font = "\x72\xb5\x4a\x86" + little(0) + little(32) + little(table.empty() ? 0 : 1) +
                     little(glyphs) + little(charsize) + little(height) + little(width);
  font += std::string(std::size_t{glyphs} * charsize, '\xff');
  return font + table;
}

// A PSF1 Unicode table for 256 glyphs: glyph g has U+0041 + g, and glyph 1 also the
// sequence A, combining ring (a sequence start, FFFE, then the two).
std::string psf1_table() {
  // The table is 1030 bytes long: 256 entries of a two-byte code point and the two-byte end mark
  // FFFF, and six bytes more for glyph 1's sequence. The byte offsets expected in the refusals
  // below depend on this length.
  std::string table;
  for (int g = 0; g < 256; ++g) {
    const int code = 0x41 + g;
    // Low byte first. The last glyph's code is 0x140, so the high byte is not zero throughout.
    table += static_cast<char>(code & 0xFF), table += static_cast<char>(code >> 8);
    // The length is given because the sequence holds a zero byte, at which a plain literal would
    // end.
    if (g == 1) table += std::string("\xfe\xff\x41\x00\x0a\x03", 6);
    table += "\xff\xff";
  }
  return table;
}

// Each part of this font is used by some test. Row af sets bits past the width of 5, the c in 7c
// fixes the file's letter case as lower, the empty line between the glyphs has to survive, and the
// second glyph has a BITMAP without rows. Line numbers in the refusals count from STARTFONT as 1;
// in the shown text they are one higher up to BITMAP, because a "BDF hex lower" line comes first.
constexpr const char* small_bdf =
    "STARTFONT 2.1\n"
    "COMMENT made by hand\n"
    "FONT -x-small\n"
    "STARTPROPERTIES 1\n"
    "FONT_ASCENT 3\n"
    "ENDPROPERTIES\n"
    "CHARS 2\n"
    "STARTCHAR A\n"
    "ENCODING 65\n"
    "SWIDTH 500 0\n"
    "DWIDTH 5 0\n"
    "BBX 5 3 0 0\n"
    "BITMAP\n"
    "7c\n"
    "af\n"
    "00\n"
    "ENDCHAR\n"
    "\n"
    "STARTCHAR space\n"
    "ENCODING 32\n"
    "BBX 0 0 0 0\n"
    "BITMAP\n"
    "ENDCHAR\n"
    "ENDFONT\n";

struct round_trip {
  const char* name;
  std::string font;
};

// Shows each font, then packs the text leniently and strictly, and wants the first bytes again.
// Show must therefore put into the text whatever the pictures alone would lose, such as header
// fields, Unicode entries and bits past the width.
TEST(Fonts, EachFontComesBackByteForByte) {
  std::string wide_table;  // every UTF-8 length, a sequence, and an empty entry
  // Three entries for three glyphs, each closed by FF. The first holds U+0041, U+00C4 and, after
  // the FE that starts a sequence, U+0041 U+0308; the second holds U+20AC and U+1F600; the third
  // is empty.
  wide_table += std::string("\x41\xc3\x84\xfe\x41\xcc\x88\xff", 8);
  wide_table += std::string("\xe2\x82\xac\xf0\x9f\x98\x80\xff", 8);
  wide_table += "\xff";
  // The edges are glyphs without bytes (height 0 gives charsize 0), a font without glyphs, and
  // Unicode entries of hundreds of bytes. Among those, fifty FE in a row are sequences with
  // nothing in them, and F4 8F BF BF is U+10FFFF, the last code point there is.
  const round_trip cases[] = {
      {"PSF1 of 256, no table", psf1(0, 16)},
      {"PSF1 of 512, no table", psf1(1, 8)},
      {"PSF1 with a table of sequences", psf1(6, 2, psf1_table())},
      {"PSF2 of 12 pixels, bits past the width set", psf2(3, 12, 4, wide_table)},
      {"PSF2 of glyphs without rows", psf2(3, 8, 0)},
      {"PSF2 of long Unicode entries",
       psf2(2, 8, 1,
            std::string(300, 'a') + "\xfe" + std::string(100, '\x7f') + "\xff" +
                std::string(50, '\xfe') + "\xf4\x8f\xbf\xbf\xff")},
      {"PSF2 of no glyphs", psf2(0, 8, 16)},
      {"BDF", small_bdf},
  };
  for (const round_trip& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shown = run_file_converter({"show"}, c.font);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    // The smallest output buffer breaks the text everywhere, long lines included.
    bitmaptext::frame_options small;
    small.conversion.write = 1;
    // Cutting the output into single bytes must not change the text, so it is held against the run
    // with the default buffer.
    EXPECT_EQ(run_file_converter({"show"}, c.font, small).out, shown.out);
    for (const char* pack : {"", "--strict"}) {
      std::vector<const char*> args = {"pack"};
      // The empty string stands for no option and is not passed on, since it would count as an
      // argument of its own.
      if (*pack != '\0') args.push_back(pack);
      const auto packed = run_file_converter(args, shown.out);
      EXPECT_EQ(packed.status, 0) << packed.err;
      EXPECT_EQ(packed.out, c.font);
    }
  }
}

TEST(Fonts, TheTextHoldsTheHeaderCodePointsAndPictures) {
  const auto psf = run_file_converter({"show"}, psf1(6, 2, psf1_table()));
  // The first 137 characters are the header line and two whole glyphs. Glyph 0 has rows 00 and 01,
  // glyph 1 has 07 and 08, and the sequence in glyph 1's entry is set off by ";".
  EXPECT_EQ(psf.out.substr(0, 137),
            "PSF1 mode 6 charsize 2\n"
            "unicode U+0041\n"
            "8 2 1 0 0 0 0 0\n"
            "........\n"
            ".......#\n"
            "unicode U+0042 ; U+0041 U+030A\n"
            "8 2 1 0 0 0 0 0\n"
            ".....###\n"
            "....#...\n");
  // One entry with a four-byte code point and one that is empty; the empty one still gets a bare
  // "unicode" line, so that it can be packed back.
  std::string table = std::string("\xf0\x9f\x98\x80\xff", 5) + "\xff";
  const auto wide = run_file_converter({"show"}, psf2(2, 12, 1, table));
  // The picture says width 12, yet its row is drawn with 16 characters, all the bits of its 2
  // bytes. That is how bits past the width stay in the text.
  EXPECT_EQ(wide.out,
            "PSF2 version 0 headersize 32 flags 1 length 2 charsize 2 height 1 width 12\n"
            "unicode U+1F600\n12 1 2 0 0 0 0 0\n################\n"
            "unicode\n12 1 2 0 0 0 0 0\n################\n");
  const auto bdf = run_file_converter({"show"}, small_bdf);
  EXPECT_NE(bdf.out.find("BDF hex lower\nSTARTFONT 2.1\nCOMMENT made by hand\n"),
            std::string::npos);
  // BBX 5 3 becomes a picture of 5 3 1, one byte to a row. 7c is .#####.. and af is #.#.####, the
  // last three characters lying past the width.
  EXPECT_NE(bdf.out.find("BBX 5 3 0 0\nBITMAP\n5 3 1 0 0 0 0 0\n.#####..\n#.#.####\n"
                         "........\nENDCHAR\n\nSTARTCHAR space\n"),
            std::string::npos);
  // A glyph of BBX 0 0 has a header line of zeros and no rows, and ENDCHAR follows at once.
  EXPECT_NE(bdf.out.find("BITMAP\n0 0 0 0 0 0 0 0\nENDCHAR\nENDFONT\n"), std::string::npos);
}

// The text with the first `from` replaced by `to`.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced, so `from` has to be long enough to single out its
  // place. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns
  // a value; where nothing is found the test fails and goes on with the text unchanged.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(Fonts, APixelChangedChangesThatPixelAlone) {
  const std::string font = psf1(2, 2, psf1_table());
  const auto shown = run_file_converter({"show"}, font);
  // Glyph 1's first row, 07, gains its leftmost pixel.
  const auto packed = run_file_converter(
      {"pack"},
      edited(shown.out, "U+030A\n8 2 1 0 0 0 0 0\n.....###", "U+030A\n8 2 1 0 0 0 0 0\n#....###"));
  std::string expected = font;
  // Past the 4 bytes of header and the 2 rows of glyph 0. 07 with its highest bit set is 87.
  expected[4 + 2] = '\x87';
  EXPECT_EQ(packed.out, expected);

  // In a BDF, one digit of the row, in the file's letter case.
  const auto bdf = run_file_converter({"show"}, small_bdf);
  // The last pixel cleared turns af into ae, although it lies past the glyph's width of 5.
  const auto bdf_packed = run_file_converter({"pack"}, edited(bdf.out, "#.#.####", "#.#.###."));
  EXPECT_EQ(bdf_packed.out, edited(small_bdf, "af\n", "ae\n"));
  // ##.####. is 1101 1110, or de: the digit 7 becomes a letter, which has to come out in lower
  // case like the rest of the file.
  const auto new_letter = run_file_converter({"pack"}, edited(bdf.out, ".#####..", "##.####."));
  EXPECT_EQ(new_letter.out, edited(small_bdf, "7c\n", "de\n"));
}

// The count in a font's header is not adjusted to the glyphs in the text. Adding or removing one
// is refused at the number itself until that number is edited too.
TEST(Fonts, AGlyphAddedOrRemovedIsRefusedWithTheCount) {
  const auto psf = run_file_converter({"show"}, psf2(2, 8, 1));
  // No unicode line goes with it, because a font with flags 0 has no table.
  const std::string glyph = "8 1 1 0 0 0 0 0\n........\n";
  const auto added = run_file_converter({"pack"}, psf.out + glyph);
  EXPECT_EQ(added.status, 1);
  // Column 45 is where the number after "length" stands in the header line.
  EXPECT_EQ(added.err, placed(1, 45, "length says 2 glyphs, and the text holds 3\n"));
  // The count is known to be wrong only once the last glyph is read, and still nothing may have
  // been written by then.
  EXPECT_EQ(added.out, "");
  const auto counted =
      run_file_converter({"pack"}, edited(psf.out, "length 2", "length 3") + glyph);
  EXPECT_EQ(counted.status, 0) << counted.err;

  const auto psf1_text = run_file_converter({"show"}, psf1(0, 1)).out;
  // PSF1 has no count field: the glyphs follow from bit 0 of the mode, so 257 fits no mode and the
  // refusal points at the mode's number, in column 11.
  const auto psf1_added = run_file_converter({"pack"}, psf1_text + "8 1 1 0 0 0 0 0\n........\n");
  EXPECT_EQ(psf1_added.err,
            placed(1, 11,
                   "mode says 256 glyphs (512 where its bit 0 is set, else 256), and the "
                   "text holds 257\n"));

  const auto bdf = run_file_converter({"show"}, small_bdf);
  const std::string space =
      "STARTCHAR space\nENCODING 32\nBBX 0 0 0 0\nBITMAP\n"
      "0 0 0 0 0 0 0 0\nENDCHAR\n";
  const auto bdf_removed = run_file_converter({"pack"}, edited(bdf.out, space, ""));
  EXPECT_EQ(bdf_removed.err, placed(8, 7, "CHARS says 2 glyphs, and the text holds 1\n"));
  // With the glyph and the count both changed the text packs, so it was the count alone that was
  // refused.
  const auto bdf_recounted =
      run_file_converter({"pack"}, edited(edited(bdf.out, space, ""), "CHARS 2", "CHARS 1"));
  EXPECT_EQ(bdf_recounted.status, 0) << bdf_recounted.err;
}

// A malformed input and the whole of standard error expected for it, used for show and for pack
// alike.
struct refusal {
  const char* name;
  std::string input;
  std::string error;
};

TEST(Fonts, ShowRefusesAFontCutShortOrMalformedSayingWhere) {
  // 4 bytes of header, 256 glyphs of 2 bytes and the table of 1030: 1546 bytes.
  const std::string whole = psf1(2, 2, psf1_table());
  // Places in PSF files are byte offsets from 0, and name where the broken item starts. The cut at
  // 205 leaves 100 glyphs and one byte, so glyph 101 starts at 204; the last entry takes 4 bytes,
  // so it starts at 1542. In C0 80 a zero is spelt with more bytes than it needs, which is not
  // valid UTF-8. A BDF is placed by line and column, and some of its lines are refused because the
  // text could not hold them apart from a picture's header or a conflict marker.
  const refusal cases[] = {
      {"a PSF2 header cut short", psf2(2, 8, 1).substr(0, 20),
       "bitmaptext: standard input: not a whole font from byte 0: its header has 20 of 32 "
       "bytes\n"},
      {"glyphs cut short", whole.substr(0, 4 + 2 * 100 + 1),
       "bitmaptext: standard input: the glyphs stop at byte 204: glyph 101 of 256 is cut "
       "short\n"},
      {"a table cut short", whole.substr(0, whole.size() - 1),
       "bitmaptext: standard input: the Unicode table stops at byte 1542: the entry of glyph "
       "256 is cut short\n"},
      {"bytes after the font", whole + "x",
       "bitmaptext: standard input: not a whole font from byte 1546: 1 bytes after its glyphs "
       "and Unicode table\n"},
      {"a table that is not UTF-8", psf2(1, 8, 1, "\xc0\x80\xff"),
       "bitmaptext: standard input: the Unicode table stops at byte 33: the entry of glyph 1 "
       "is not UTF-8 there\n"},
      {"a BDF cut in its bitmap",
       std::string(small_bdf).substr(0, std::string(small_bdf).find("af\n")),
       placed(13, 0, "the glyphs stop here: the file ends in the BITMAP of glyph 1\n")},
      {"a BDF row too short", edited(small_bdf, "af\n", "a\n"),
       placed(15, 0,
              "a BITMAP row of 1 hex digits, where the glyph's BBX needs 2; no glyph is "
              "whole before it\n")},
      {"BDF digits in two cases", edited(small_bdf, "af\n", "AF\n"),
       placed(15, 1,
              "a hex letter in the other case than the file's first; the text holds "
              "one case; no glyph is whole before it\n")},
      {"a BDF row too many", edited(small_bdf, "00\nENDCHAR\n\n", "00\n00\nENDCHAR\n\n"),
       placed(17, 0, "row 4 of a BITMAP whose glyph's BBX has 3; no glyph is whole before it\n")},
      {"a BDF line of numbers", edited(small_bdf, "ENDFONT", "8 1 1 0 0 0 0 0\nENDFONT"),
       placed(24, 0,
              "a line of numbers outside a glyph's BITMAP; the glyphs are whole to glyph "
              "2, on line 23\n")},
      {"a BDF line that reads as a conflict marker",
       edited(small_bdf, "COMMENT made by hand", "======="),
       placed(2, 0,
              "a line that reads as a merge's conflict marker; no glyph is whole before "
              "it\n")},
      {"a BDF whose CHARS is wrong", edited(small_bdf, "CHARS 2", "CHARS 3"),
       placed(7, 7, "CHARS says 3 glyphs, and the font holds 2\n")},
      {"a BDF without its last newline",
       std::string(small_bdf).substr(0, std::string(small_bdf).size() - 1),
       placed(24, 0,
              "the last line has no newline; the glyphs are whole to glyph 2, on line "
              "23\n")},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shown = run_file_converter({"show"}, c.input);
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.err, c.error);
    // Even where many glyphs before the fault are whole, none of them is written.
    EXPECT_EQ(shown.out, "");
  }
}

TEST(Fonts, RestAsHexShowsAFontThatIsRefusedAsAnyFile) {
  // A PSF2 header cut short: as pictures, one picture of empty rows and four bytes in hex.
  const std::string cut = psf2(2, 8, 1).substr(0, 20);
  // The option turns off the refusal: the cut font is read as plain pictures, and what fits no
  // picture follows in hex.
  const auto shown = run_file_converter({"show", "--rest=hex"}, cut);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  // The magic 72 B5 4A 86 reads as the big-endian words 29365 and 19078, and the headersize 20 00
  // 00 00 as 8192 and 0. Width 29365 and height 19078 with 0 bytes per row make a picture of empty
  // rows, which uses up the first 16 bytes.
  EXPECT_EQ(shown.out.substr(0, 24), "29365 19078 0 0 8192 0 0");
  // The four bytes left over are the length field, at offset 0x10.
  const std::string end =
      "not a picture from byte 16: picture 2 is cut short inside its header "
      "(4 of 16 bytes)\n00000010  02 00 00 00\n";
  // Without this check the subtraction below could wrap round and substr would throw.
  ASSERT_GE(shown.out.size(), end.size());
  EXPECT_EQ(shown.out.substr(shown.out.size() - end.size()), end);
}

TEST(Fonts, EveryCutOfAFontIsRefusedOrComesBack) {
  // The cuts run from the empty file to the whole font, so both ends are covered. In the PSF2
  // table the escape \xff ends at the q, which is no hex digit. The BDF is wrapped in a string
  // because the elements of the list need one type.
  for (const std::string& font :
       {psf1(6, 1, psf1_table()), psf2(3, 12, 2, "A\xffq\xfe\xff\xff"), std::string(small_bdf)}) {
    for (std::size_t size = 0; size <= font.size(); ++size) {
      const std::string cut = font.substr(0, size);
      const auto shown = run_file_converter({"show"}, cut);
      // A refusal must have status 1 and a message. Any cut that is shown, whether as a font or as
      // something else, has to pack back to the same bytes, so no loss can go unsaid.
      if (shown.status != 0) {
        ASSERT_EQ(shown.status, 1) << size;
        ASSERT_NE(shown.err, "") << size;
        continue;
      }
      const auto packed = run_file_converter({"pack"}, shown.out);
      ASSERT_EQ(packed.out, cut) << size << packed.err;
    }
  }
}

TEST(Fonts, PackRefusesAMalformedTextNamingThePlace) {
  const std::string psf = run_file_converter({"show"}, psf1(6, 1, psf1_table())).out;
  const std::string bdf = run_file_converter({"show"}, small_bdf).out;
  const refusal cases[] = {
      {"a field misnamed", edited(psf, "charsize", "height"),
       placed(1, 12, "\"charsize\" expected\n")},
      {"a field's number", edited(psf, "charsize 1", "charsize 01"),
       placed(1, 21, "the number of charsize expected, 0 to 255\n")},
      {"a field past the last", edited(psf, "charsize 1", "charsize 1 x"),
       placed(1, 23, "the line goes on after its fields\n")},
      {"a code point misspelt", edited(psf, "U+0042", "U+00G2"),
       placed(5, 9, "neither a code point, U+ and hex digits, nor \";\"\n")},
      {"a code point too large", edited(psf, "U+0042", "U+FFFF"),
       placed(5, 9, "a code point past the font's last, U+FFFD\n")},
      {"two unicode lines", edited(psf, "unicode U+0042", "unicode U+0042\nunicode"),
       placed(6, 0, "a second unicode line for one glyph\n")},
      {"a stray line", edited(psf, "unicode U+0042", "glyph"),
       placed(5, 0, "neither a unicode line nor a glyph's picture\n")},
      {"a picture of another shape", edited(psf, "8 1 1 0 0 0 0 0\n", "8 1 1 0 0 0 0 1\n"),
       placed(3, 0, "a glyph here is a picture of 8 1 1 0 0 0 0 0\n")},
      {"a BDF picture of another width", edited(bdf, "5 3 1 0 0 0 0 0", "6 3 1 0 0 0 0 0"),
       placed(15, 0, "a glyph here is a picture of 5 3 1 0 0 0 0 0\n")},
      {"a BDF picture without ENDCHAR", edited(bdf, "........\nENDCHAR", "........\nEND"),
       placed(19, 0, "ENDCHAR expected after the glyph's picture\n")},
      {"a BDF picture outside a bitmap", edited(bdf, "ENDFONT", "0 0 0 0 0 0 0 0\nENDFONT"),
       placed(27, 0, "a picture outside a glyph's BITMAP\n")},
      {"a BDF text of no BDF", edited(bdf, "STARTFONT", "XSTARTFONT"),
       placed(2, 1, "\"STARTFONT\" expected\n")},
      {"a carriage return in a BDF text", edited(bdf, "made by hand", "made by hand\r"),
       placed(3, 21, "a carriage return; the text holds lines that end in a newline alone\n")},
      {"a BDF case unknown", edited(bdf, "hex lower", "hex mixed"),
       placed(1, 8, "\"upper\" expected\n")},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const auto packed = run_file_converter({"pack"}, c.input);
    EXPECT_EQ(packed.status, 1);
    EXPECT_EQ(packed.err, c.error);
    EXPECT_EQ(packed.out, "");
  }
}

TEST(Fonts, StrictPackHoldsAFontsRowsToTheirPixels) {
  const std::string bdf = run_file_converter({"show"}, small_bdf).out;
  // The lenient pack takes "1" for a set pixel, so this drawing gives the same byte af.
  const std::string drawn = edited(bdf, "#.#.####", "1.1.1111");
  EXPECT_EQ(run_file_converter({"pack"}, drawn).out, small_bdf);
  const auto strict = run_file_converter({"pack", "--strict"}, drawn);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, placed(17, 1, "\"1\" is neither \"#\" nor \".\"\n"));
  // A row lost takes the next line for a row; the strict rules tell it by its characters.
  const std::string psf = run_file_converter({"show"}, psf1(6, 1, psf1_table())).out;
  const auto lost = run_file_converter(
      {"pack", "--strict"}, edited(psf, "8 1 1 0 0 0 0 0\n........\n", "8 1 1 0 0 0 0 0\n"));
  EXPECT_EQ(lost.status, 1);
  EXPECT_EQ(lost.err, placed(4, 1, "\"u\" is neither \"#\" nor \".\"\n"));
  const auto marker =
      run_file_converter({"pack"}, edited(bdf, "ENCODING 32\n", "<<<<<<< ours\nENCODING 32\n"));
  // Status 3 tells a leftover marker apart from the 1 of any other malformed text, here without
  // --strict too.
  EXPECT_EQ(marker.status, 3);
  EXPECT_EQ(marker.err, placed(22, 1, "a merge conflict marker is left in the text\n"));
}

// git's markers around `ours` and `theirs`, and `base` between them where it is given (the
// diff3 style).
std::string conflict(const std::string& ours, const std::string& theirs,
                     const char* base = nullptr) {
  // The markers must stand at the start of a line, so `ours`, `theirs` and `base` each end in a
  // newline or are empty. A null `base` leaves out the ||||||| part.
  std::string lines = "<<<<<<< ours:font\n" + ours;
  if (base != nullptr) lines += "||||||| base:font\n" + std::string(base);
  return lines + "=======\n" + theirs + ">>>>>>> theirs:font\n";
}

// The line (from 1) where `text` first holds `what` at a line's start.
std::uint64_t line_of(const std::string& text, const std::string& what) {
  const std::size_t at = text.rfind(what, 0) == 0 ? 0 : text.find("\n" + what) + 1;
  return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

// A font's text that a merge left with markers, wherever they stand, is refused as that
// (status 3, which the editors act on), leniently and strictly, from a file and from a pipe:
// at its first marker, not at a line that the lines they added shifted.
TEST(Fonts, PackTellsAConflictMarkerLeftInAFontsText) {
  const std::string psf = run_file_converter({"show"}, psf1(6, 1, psf1_table())).out;
  const std::string psf2_text = run_file_converter({"show"}, psf2(2, 8, 1)).out;
  const std::string bdf = run_file_converter({"show"}, small_bdf).out;
  // The header and row of glyph 1 (byte 07), which the edits below replace.
  const std::string row = "8 1 1 0 0 0 0 0\n.....###\n", header = "8 1 1 0 0 0 0 0\n";
  const std::string entry = "unicode U+0042 ; U+0041 U+030A\n";
  struct marked {
    const char* name;
    std::string text;
  };
  const marked cases[] = {
      {"in a glyph's rows", edited(psf, row, header + conflict(".....###\n", "#....###\n"))},
      {"in a glyph's rows, diff3",
       edited(psf, row, header + conflict(".....###\n", "#....###\n", ".....###\n"))},
      {"around a unicode line", edited(psf, entry, conflict(entry, "unicode U+0042\n"))},
      {"around the first line",
       edited(psf, "PSF1 mode 6 charsize 1\n",
              conflict("PSF1 mode 6 charsize 1\n", "PSF1 mode 2 charsize 1\n"))},
      // The rows take in a marker each, and the glyphs are then too many for the count.
      {"in rows, the glyphs then counted",
       edited(psf2_text, header + "########\n", header + conflict(header, header))},
      {"around a BDF glyph's own lines",
       edited(bdf, "ENCODING 65\n", conflict("ENCODING 65\n", "ENCODING 66\n"))},
      {"around a BDF glyph",
       edited(bdf, "STARTCHAR space\nENCODING 32\n",
              conflict("STARTCHAR space\nENCODING 32\n", "STARTCHAR blank\nENCODING 32\n",
                       "STARTCHAR space\nENCODING 32\n"))},
      {"around ENDCHAR", edited(bdf, "ENDCHAR\n", conflict("ENDCHAR\n", "ENDCHAR\n\n"))},
      {"in a BDF glyph's rows", edited(bdf, ".#####..\n", conflict(".#####..\n", "##.####.\n"))},
      {"around a BDF picture's header line",
       edited(bdf, "BITMAP\n5 3 1 0 0 0 0 0\n",
              "BITMAP\n" + conflict("5 3 1 0 0 0 0 0\n", "6 3 1 0 0 0 0 0\n"))},
      {"around a BDF text's first line",
       edited(bdf, "BDF hex lower\n", conflict("BDF hex lower\n", "BDF hex upper\n"))},
  };
  for (const marked& c : cases) {
    SCOPED_TRACE(c.name);
    // The place is worked out from the edited text, so each case expects its own first marker
    // whatever the edit moved.
    const std::string said =
        placed(line_of(c.text, "<<<<<<< "), 1, "a merge conflict marker is left in the text\n");
    for (const bool strict : {false, true}) {
      std::vector<const char*> args = {"pack"};
      if (strict) args.push_back("--strict");
      for (const bool pipe : {false, true}) {
        SCOPED_TRACE(std::string(strict ? "strict" : "lenient") + (pipe ? ", a pipe" : ", a file"));
        // A pipe cannot be read a second time, so a marker has to be found there without going
        // back to the start of the input.
        const auto packed = pipe ? reference::run_file_converter_from_pipe(args, c.text)
                                 : run_file_converter(args, c.text);
        EXPECT_EQ(packed.status, 3);
        EXPECT_EQ(packed.err, said);
        EXPECT_EQ(packed.out, "");
      }
    }
  }
  // A font's own refusal stands where no marker is before it.
  const auto counted = run_file_converter({"pack"}, edited(psf2_text, "length 2", "length 3"));
  EXPECT_EQ(counted.status, 1);
  EXPECT_EQ(counted.err, placed(1, 45, "length says 3 glyphs, and the text holds 2\n"));
  const auto after = run_file_converter(
      {"pack"}, edited(bdf, "ENDCHAR\nENDFONT\n",
                       "END\n" + conflict("ENDCHAR\n", "ENDCHAR\n") + "ENDFONT\n"));
  EXPECT_EQ(after.status, 1);
  EXPECT_EQ(after.err, placed(26, 0, "ENDCHAR expected after the glyph's picture\n"));
}

// git's clean filter stores a font's text, a conflict resolved by hand, as the font, and
// anything else as it is; git's textconv shows a font's text as it is, markers and all.
TEST(Fonts, GitsFiltersTakeAFontsText) {
  const std::string psf_font = psf1(6, 1, psf1_table());
  const std::string psf = run_file_converter({"show"}, psf_font).out;
  const std::string bdf = run_file_converter({"show"}, small_bdf).out;
  // Glyph 1's row in conflict: the text still starts like a font's but cannot be packed.
  const std::string in_rows = edited(psf, "8 1 1 0 0 0 0 0\n.....###\n",
                                     "8 1 1 0 0 0 0 0\n" + conflict(".....###\n", "#....###\n"));
  const std::string first_line =
      edited(bdf, "BDF hex lower\n", conflict("BDF hex lower\n", "BDF hex upper\n"));
  struct clean_case {
    const char* name;
    std::string in, out;
  };
  // Where `in` and `out` are the same, clean has to pass the input through with status 0, even
  // where pack would refuse it. Mode 7 sets bit 0 and so asks for 512 glyphs where the text holds
  // 256; that text is stored as it stands.
  const clean_case cases[] = {
      {"a PSF", psf_font, psf_font},
      {"a PSF's text", psf, psf_font},
      {"a BDF", small_bdf, small_bdf},
      {"a BDF's text", bdf, small_bdf},
      {"markers in a glyph's rows", in_rows, in_rows},
      {"markers around the first line", first_line, first_line},
      {"a text whose count is not its glyphs'", edited(psf, "mode 6", "mode 7"),
       edited(psf, "mode 6", "mode 7")},
  };
  for (const clean_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool pipe : {false, true}) {
      const auto cleaned = pipe ? reference::run_file_converter_from_pipe({"clean"}, c.in)
                                : run_file_converter({"clean"}, c.in);
      EXPECT_EQ(cleaned.status, 0);
      EXPECT_EQ(cleaned.err, "");
      // Compared as a bool, so that a failure does not print whole fonts of raw bytes.
      EXPECT_TRUE(cleaned.out == c.out);
    }
    // A write that fails part-way is said, and fails.
    for (const std::size_t after : {std::size_t{0}, c.out.size() / 2}) {
      // Tried once before any byte gets out and once half-way, for inputs that are converted and
      // for those passed through.
      bitmaptext::frame_options failing;
      failing.conversion = reference::failing_output({}, after, ENOSPC);
      const auto cut = run_file_converter({"clean"}, c.in, failing);
      EXPECT_EQ(cut.status, 2);
      EXPECT_EQ(cut.err, "bitmaptext: cannot write standard output: No space left on device\n");
    }
  }
  // The textconv: a font's text, and one whose first line a conflict left, as it is; a marker
  // before a line that starts no text is no such text.
  const std::string header_in_conflict =
      conflict("8 1 1 0 0 0 0 0\n", "8 1 1 0 0 0 1 0\n") + "#.......\n";
  // In the last text the first line is a marker and the second a picture's header line, which is
  // enough to know it for a text.
  for (const std::string& text : {psf, bdf, in_rows, first_line, header_in_conflict}) {
    const auto shown = run_file_converter({"show", "--rest=hex"}, text);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, text);
  }
  // PSF3 starts no text that is known here, so the input is taken as bytes and goes to hex from
  // byte 0.
  const auto other = run_file_converter({"show", "--rest=hex"}, "<<<<<<< ours\nPSF3\n");
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.out.rfind("not a picture from byte 0: ", 0), 0U) << other.out;
}

}  // namespace

namespace {

TEST(Fonts, CarrayWritesAFontsGlyphsWithTheirWidth) {
  // Glyphs of 12 pixels whose bits past the width are clear.
  std::string font = psf2(3, 12, 4);
  // The glyphs start at byte 32 with 2 bytes to a row, so the odd offsets from 33 on are the
  // second bytes. F0 keeps their upper 4 bits, which with the first 8 make 12 pixels.
  for (std::size_t at = 33; at < font.size(); at += 2) font[at] = '\xf0';
  const auto source = run_file_converter({"carray"}, font);
  EXPECT_EQ(source.status, 0) << source.err;
  EXPECT_NE(source.out.find("#define pictures_count 3\n"), std::string::npos);
  EXPECT_NE(source.out.find("#define pictures_width 12\n"), std::string::npos);
  // The glyphs come back from the source as pictures, each its width, height and row bytes.
  const auto back = run_file_converter({"uncarray"}, source.out);
  EXPECT_EQ(back.status, 0) << back.err;
  std::string pictures;
  for (int g = 0; g < 3; ++g) {
    // A 16-byte header of big-endian words: width 12, height 4, 2 bytes per row and five words of
    // zero. The explicit length keeps the zero bytes in the literal.
    pictures += std::string("\0\x0c\0\x04\0\x02", 6) + std::string(10, '\0');
    for (int r = 0; r < 4; ++r) pictures += "\xff\xf0";
  }
  EXPECT_EQ(back.out, pictures);
  // Bits set past the width are kept: the source's width is then its bytes'.
  const auto kept = run_file_converter({"carray"}, psf2(3, 12, 4));
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.out.find("#define pictures_width 16\n"), std::string::npos);
  // 40 bytes are the 32 of the header and the 8 of glyph 1, so glyph 2 is cut before its first
  // byte.
  const auto cut = run_file_converter({"carray"}, psf2(3, 12, 4).substr(0, 40));
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err,
            "bitmaptext: standard input: the glyphs stop at byte 40: glyph 2 of 3 is cut "
            "short\n");
  EXPECT_EQ(cut.out, "");
}

}  // namespace
