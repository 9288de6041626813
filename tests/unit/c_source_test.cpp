// SPDX-License-Identifier: MIT
// bitmaptext carray and uncarray, run in this process: the source's exact form for a small
// file, the round trip of every fixture in every layout with buffers small and large, the
// hand edits that the reader takes, the sources it refuses with the line it names, and the
// names and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "in_process.hpp"

namespace {

using reference::converted;

// Every conversion in these tests goes through this one call. The arguments start with the verb,
// the input stands for standard input, and the result carries the exit status, the output and the
// messages, so one call can be checked on all three. The default options are used unless a test
// sets its own buffer sizes.
converted run_converter(std::vector<const char*> args, std::string_view input,
                        const bitmaptext::frame_options& options = {}) {
  return reference::run_file_converter(std::move(args), input, options);
}

// Packs 16-bit words high byte first, as the headers in the binary files are. Eight values make
// one 16-byte header, in which word 1 is the number of rows and word 2 the bytes in a row. The
// value 65 becomes the bytes 00 41, and 300 becomes 01 2C; bits above the sixteenth are lost, so a
// value must stay below 65536.
std::string words(std::initializer_list<unsigned> values) {
  std::string out;
  for (const unsigned w : values) out += {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
  return out;
}

// Two small pictures: two rows of a byte, and one row of two bytes.
const std::string two_pictures =
    words({8, 2, 1, 8, 0, 0, 0, 65}) + "\xC0\x01" + words({16, 1, 2, 0, 1, 2, 3, 4}) + "\x12\x34";

// These are the five names that the "no layout is named" message lists, each as a whole option, so
// that a loop can hand one straight to the program and also print it as its trace.
const char* const layouts[] = {"--layout=rows", "--layout=rows-lsb", "--layout=pages",
                               "--layout=columns", "--layout=columns-lsb"};

// Writes the C source of a file and expects that to succeed without a message. The fixed name
// makes every identifier begin with "glyphs_" and the guard GLYPHS_CARRAY_H, which the searches
// and edits in the tests rely on. The verb is put in front because the caller passes options
// alone. The checks do not stop the test, so a failed run still returns whatever was written.
std::string source_of(const std::string& file, std::vector<const char*> options = {}) {
  options.insert(options.begin(), {"carray", "--name=glyphs"});
  const converted c = run_converter(options, file);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err, "");
  return c.out;
}
// Lets a test pass one bare option, which does not convert to a vector by itself. A single option
// in braces, such as {"--width=5"}, also picks this overload, because a string literal converts
// more directly to a pointer than to a vector. The parameter may therefore hold any option, and is
// passed on as it is.
std::string source_of(const std::string& file, const char* layout) {
  return source_of(file, std::vector<const char*>{layout});
}

// The line, from 1, on which `what` first appears in `text`.
std::string line_of(const std::string& text, const std::string& what) {
  const auto at = static_cast<std::ptrdiff_t>(std::min(text.find(what), text.size()));
  return std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
}

// The source with `from` replaced by `to`, which must be there.
std::string edited(std::string source, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced, so `from` must be long enough to single out its place.
  const std::size_t at = source.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // replace() throws when given npos, so a miss hands the source back unedited, after the check
  // above has recorded the failure with the text that was sought.
  return at == std::string::npos ? source : source.replace(at, from.size(), to);
}

// The source from its include guard on.
std::string from_guard(const std::string& source) {
  // substr() throws for a start beyond the end. With the position held to the size, a source
  // without a guard gives an empty string, and the comparison fails in the ordinary way.
  return source.substr(std::min(source.find("#ifndef "), source.size()));
}

// Pins the whole text that is written when the pictures do not all share one header. Any change to
// a comment, a blank or the order of the declarations shows here.
TEST(CSource, PicturesOfManyHeadersHaveATableOfEachHeaderOnce) {
  // The first 18 bytes are picture 0 whole, its 16-byte header and two rows, so picture 2 repeats
  // picture 0. It must name header 0 again rather than have its header listed a third time.
  const std::string source = source_of(two_pictures + two_pictures.substr(0, 18), "--layout=pages");
  // rfind() from position 0 can match only at the very start, so this tests how the text begins
  // without searching the rest of it.
  EXPECT_EQ(source.rfind("/* Pictures as C arrays, their bytes in the layout \"pages\":\n", 0), 0U);
  // In pages a byte holds up to eight rows of one column, the top row in bit 0. Picture 0 has the
  // rows C0 and 01: columns 0 and 1 are set in row 0 and give 0x01, and column 7 is set in row 1
  // and gives 0x02. It takes 8 bytes and picture 1 takes 16, hence the offsets 0, 8 and 24. The
  // drawings go row by row beside the lines of bytes, and lines beyond the last row have none.
  EXPECT_EQ(from_guard(source),
            "#ifndef GLYPHS_CARRAY_H\n"
            "#define GLYPHS_CARRAY_H\n"
            "\n"
            "#define glyphs_layout \"pages\"\n"
            "#define glyphs_count 3\n"
            "\n"
            "struct glyphs_picture {\n"
            "  unsigned char offset; /* where its bytes start in glyphs_bytes */\n"
            "  unsigned char header; /* its header in glyphs_headers */\n"
            "};\n"
            "\n"
            "extern const unsigned short glyphs_headers[][8];\n"
            "extern const struct glyphs_picture glyphs_pictures[];\n"
            "extern const unsigned char glyphs_bytes[];\n"
            "\n"
            "#endif\n"
            "\n"
            "const unsigned short glyphs_headers[][8] = {\n"
            "  {8, 2, 1, 8, 0, 0, 0, 65}, /* 0 */\n"
            "  {16, 1, 2, 0, 1, 2, 3, 4}, /* 1 */\n"
            "};\n"
            "\n"
            "const struct glyphs_picture glyphs_pictures[] = {\n"
            "  /* offset, header */\n"
            "  {0, 0}, /* 0 */\n"
            "  {8, 1}, /* 1 */\n"
            "  {24, 0}, /* 2 */\n"
            "};\n"
            "\n"
            "const unsigned char glyphs_bytes[] = {\n"
            "  /* 0: 2 rows of 1 byte, from byte 0 */\n"
            "  0x01, /* ##...... */\n"
            "  0x01, /* .......# */\n"
            "  0x00,\n"
            "  0x00,\n"
            "  0x00,\n"
            "  0x00,\n"
            "  0x00,\n"
            "  0x02,\n"
            "  /* 1: 1 row of 2 bytes, from byte 8 */\n"
            "  0x00, 0x00, /* ...#..#...##.#.. */\n"
            "  0x00, 0x01,\n"
            "  0x00, 0x00,\n"
            "  0x01, 0x00,\n"
            "  0x00, 0x00,\n"
            "  0x01, 0x01,\n"
            "  0x00, 0x01,\n"
            "  0x00, 0x00,\n"
            "  /* 2: 2 rows of 1 byte, from byte 24 */\n"
            "  0x01, /* ##...... */\n"
            "  0x01, /* .......# */\n"
            "  0x00,\n"
            "  0x00,\n"
            "  0x00,\n"
            "  0x00,\n"
            "  0x00,\n"
            "  0x02,\n"
            "};\n");
}

// A font of five pictures 5 pixels wide and 3 rows high, sharing one header.
std::string narrow_font() {
  // Each picture is 19 bytes, a 16-byte header and three rows. The headers are equal, which makes
  // carray write one set of macros for all the pictures instead of a table of them.
  std::string font;
  for (char i = 0; i < 5; ++i) {
    // The middle row tells the pictures apart: i + 1 shifted left by 3 runs from 0x08 to 0x28.
    // With F8 and 88 around it, no row sets any of its low three bits, so the pictures fit a width
    // of 5, while F8 sets column 4 and does not fit a width of 4.
    font += words({8, 3, 1, 0, 0, 0, 0, 7}) + static_cast<char>(0xF8) +
            static_cast<char>((i + 1) << 3) + static_cast<char>(0x88);
  }
  return font;
}

TEST(CSource, PicturesOfOneHeaderAreConstantsAndBytesWithAHeaderForThem) {
  const std::string font = narrow_font();
  const std::string source =
      source_of(font, {"--layout=columns-lsb", "--width=5", "--attribute=PROGMEM",
                       "--include=<avr/pgmspace.h>", "--include=\"board.h\""});
  // The same text is checked twice: as the start of the full source, and as everything that
  // --header writes from the guard on. Since the pictures share a header, their rows, row bytes,
  // width and size are macros, and there is no struct or table of pictures. Five columns of three
  // rows take 5 bytes, so picture 1 starts at byte 5.
  const std::string declarations =
      "#ifndef GLYPHS_CARRAY_H\n"
      "#define GLYPHS_CARRAY_H\n"
      "\n"
      "#include <avr/pgmspace.h>\n"
      "#include \"board.h\"\n"
      "\n"
      "#define glyphs_layout \"columns-lsb\"\n"
      "#define glyphs_count 5\n"
      "#define glyphs_rows 3\n"
      "#define glyphs_row_bytes 1\n"
      "#define glyphs_width 5\n"
      "#define glyphs_picture_bytes 5\n"
      "\n"
      "extern const unsigned short PROGMEM glyphs_headers[][8];\n"
      "extern const unsigned char PROGMEM glyphs_bytes[];\n"
      "\n"
      "#endif\n";
  // Only the opening is compared here, since the definitions follow it; the searches below look at
  // those.
  EXPECT_EQ(from_guard(source).substr(0, declarations.size()), declarations);
  // Picture 1: ##### / ...#. / #...#, a column a byte, the top row in bit 0; the lines
  // after its last row without a drawing.
  EXPECT_NE(source.find("const unsigned short PROGMEM glyphs_headers[][8] = {\n"
                        "  {8, 3, 1, 0, 0, 0, 0, 7}, /* 0 */\n"
                        "};\n"),
            std::string::npos);
  EXPECT_NE(source.find("const unsigned char PROGMEM glyphs_bytes[] = {\n"), std::string::npos);
  // Picture 1 has the rows F8, 10 and 88. Column 0 is set in rows 0 and 2, which gives 0x05;
  // columns 1 and 2 in row 0 alone, 0x01; column 3 in rows 0 and 1, 0x03; column 4 in rows 0 and
  // 2, 0x05. The start of picture 2's comment is included so that a sixth byte could not slip in.
  EXPECT_NE(source.find("  /* 1: 3 rows of 1 byte, from byte 5 */\n"
                        "  0x05, /* ##### */\n"
                        "  0x01, /* ...#. */\n"
                        "  0x01, /* #...# */\n"
                        "  0x03,\n"
                        "  0x05,\n"
                        "  /* 2: "),
            std::string::npos);
  // The header is the declarations alone, with the same guard.
  const converted header =
      run_converter({"carray", "--name=glyphs", "--header", "--layout=columns-lsb", "--width=5",
                     "--attribute=PROGMEM", "--include=<avr/pgmspace.h>", "--include=\"board.h\""},
                    font);
  EXPECT_EQ(header.status, 0);
  // Here the whole of the text after the guard is compared, so a definition left after the #endif
  // would fail.
  EXPECT_EQ(from_guard(header.out), declarations);
  // No layout or width is given: the reader has to take both from the macros in the source, and
  // pass over the attribute and the two includes.
  const converted back = run_converter({"uncarray"}, source);
  EXPECT_EQ(back.err, "");
  // The comparison is made inside EXPECT_TRUE, so a failure reports only that the files differ and
  // does not print their binary bytes.
  EXPECT_TRUE(back.out == font);
  // The header alone has no bytes.
  EXPECT_EQ(run_converter({"uncarray"}, header.out).status, 1);
}

std::vector<std::filesystem::path> fixtures() {
  std::vector<std::filesystem::path> files;
  // Subfolders are not entered, and the order of the files is not specified, so no test may depend
  // on it.
  for (const auto& entry : std::filesystem::directory_iterator(BITMAPTEXT_FIXTURES)) {
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  }
  // Without a least number of files, a folder holding no fixtures would let the loops over them
  // pass with nothing tested.
  EXPECT_GE(files.size(), 5U);
  return files;
}

std::string contents(const std::filesystem::path& path) {
  // Binary mode and a stream buffer iterator together keep every byte: no line ending is
  // translated and no white space is skipped.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The complete pictures at the start of a file.
std::string leading_pictures(const std::string& file) {
  // Steps from header to header and keeps the offset of the first byte not yet covered by a
  // complete picture. For the two small pictures it goes from 0 to 18 and then to 36, the end.
  // With ten stray bytes after them it would still stop at 36, because ten bytes cannot hold a
  // header.
  std::size_t at = 0;
  const auto word = [&](std::size_t i) {
    // Reads word i of the header at the current offset, high byte first. The casts are needed
    // where char is signed: a byte such as C0 would otherwise turn into a negative number and
    // spoil the sum.
    return std::size_t{static_cast<unsigned char>(file[at + 2 * i])} << 8 |
           static_cast<unsigned char>(file[at + 2 * i + 1]);
  };
  // The test for 16 bytes must come first, since word() reads inside the header without a check of
  // its own. Comparing with what is left, rather than adding to the offset, keeps a picture cut
  // short by the end of the file out of the result.
  while (file.size() - at >= 16 && 16 + word(1) * word(2) <= file.size() - at) {
    at += 16 + word(1) * word(2);
  }
  return file.substr(0, at);
}

TEST(CSource, EveryFixtureComesBackInEveryLayoutWithAnyOptions) {
  for (const auto& path : fixtures()) {
    const std::string file = contents(path);
    // Worked out here independently of the program, this decides which of the two outcomes below
    // is right for the file.
    const bool whole = leading_pictures(file) == file;
    for (const char* layout : layouts) {
      // The programs' own buffers, and small ones that cut lines and tokens everywhere.
      for (const std::size_t size : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(path.filename().string() + " " + layout + " " + std::to_string(size));
        bitmaptext::frame_options options;
        // Both buffers get the same size, so that the text is cut at awkward places when it is
        // written and again when it is read back.
        options.conversion.read = size, options.conversion.write = size;
        const converted c = run_converter(
            {"carray", layout, "--attribute=__attribute__((section(\".rodata.font\"), used))",
             "--include=<stdint.h>"},
            file, options);
        // A file that is not wholly pictures gives no source at all.
        EXPECT_EQ(c.status, whole ? 0 : 1);
        // An equality of two conditions checks both directions: the message must be there when the
        // file is not wholly pictures, and must be absent when it is.
        EXPECT_EQ(c.err.find(": not a picture from byte ") != std::string::npos, !whole);
        if (!whole) {
          EXPECT_EQ(c.out, "");
          continue;
        }
        const converted back = run_converter({"uncarray"}, c.out, options);
        EXPECT_EQ(back.status, 0);
        EXPECT_EQ(back.err, "");
        EXPECT_TRUE(back.out == file);
        // Naming the layout that the source already states is accepted. Naming a different one is
        // refused, as the test of refusals shows.
        EXPECT_EQ(run_converter({"uncarray", layout}, c.out, options).status, 0);
      }
    }
  }
}

TEST(CSource, AWidthTakesThatManyColumnsAndRefusesPixelsBeyondIt) {
  const std::string font = narrow_font();
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    // Five is the narrowest width that holds every set pixel of the font, and eight is all the
    // pixels that its one byte a row has. The widths tried below lie just outside that range, at 4
    // and 9.
    for (const char* width : {"--width=5", "--width=8"}) {
      const std::string source = source_of(font, {layout, width});
      const converted back = run_converter({"uncarray"}, source);
      EXPECT_EQ(back.err, "");
      EXPECT_TRUE(back.out == font);
    }
    // Refused whole, nothing written: a set pixel right of the width, and a width wider
    // than a picture's bytes.
    const converted beyond = run_converter({"carray", layout, "--width=4"}, font);
    // Status 1 stands for input that cannot be converted. A width that is no valid number at all
    // gives status 2, as the test of bad options shows.
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.out, "");
    EXPECT_EQ(beyond.err,
              "bitmaptext: standard input: picture 0 sets a pixel in row 0 right of "
              "--width=4\n");
    const converted wide = run_converter({"carray", layout, "--width=9"}, font);
    EXPECT_EQ(wide.status, 1);
    EXPECT_EQ(wide.out, "");
    EXPECT_EQ(wide.err,
              "bitmaptext: standard input: picture 0 has 1 bytes a row, too few for "
              "--width=9\n");
  }
  // A column layout takes the width's columns; in pages two columns of three rows draw the
  // last row alone, under the bytes.
  std::string two_wide = words({8, 3, 1, 0, 0, 0, 0, 0}) + "\x80\x40\xC0";
  // The rows are 80, 40 and C0. Column 0 is set in rows 0 and 2, giving 0x05, and column 1 in rows
  // 1 and 2, giving 0x06.
  const std::string pages = source_of(two_wide, {"--layout=pages", "--width=2"});
  EXPECT_NE(pages.find("#define glyphs_picture_bytes 2\n"), std::string::npos);
  EXPECT_NE(pages.find("  0x05, /* #. */\n  0x06, /* .# */\n        /* ## */\n};\n"),
            std::string::npos);
  EXPECT_TRUE(run_converter({"uncarray"}, pages).out == two_wide);
  // A pixel right of the width, edited into a row layout's byte, would be lost to a program
  // that draws the width.
  const std::string rows = source_of(two_wide, {"--width=2"});
  // The replacement is made in a copy because the unedited text is still needed to find the line.
  // 0x40 sets column 1 only; 0x60 sets column 2 as well, which is the first one outside a width of
  // 2.
  const converted edited_in =
      run_converter({"uncarray"}, std::string(rows).replace(rows.find("0x40"), 4, "0x60"));
  EXPECT_EQ(edited_in.status, 1);
  EXPECT_EQ(edited_in.err, "<stdin>:" + line_of(rows, "0x40") +
                               ": byte 1 sets a pixel outside picture 0, below its last row or "
                               "right of its width\n");
}

// The table's fields are as narrow as their largest values, and read back within them.
TEST(CSource, TableFieldsAreAsWideAsTheirValues) {
  struct wide {
    unsigned pictures, row_bytes;
    const char* offset_type;
  };
  // The largest offset stored is where the last picture starts, not where the bytes end. Two
  // pictures of 200 bytes need 200, which fits an unsigned char; three need 400. Two of 40000 need
  // 40000, which still fits 16 bits, while three need 80000 and so an unsigned long.
  for (const wide w : {wide{2, 200, "unsigned char"}, wide{3, 200, "unsigned short"},
                       wide{2, 40000, "unsigned short"}, wide{3, 40000, "unsigned long"}}) {
    SCOPED_TRACE(std::to_string(w.pictures) + " of " + std::to_string(w.row_bytes));
    std::string file;
    for (unsigned i = 0; i < w.pictures; ++i) {
      // The picture's number in the last word makes every header different. With equal headers
      // there would be no table, and so no field whose type could be checked.
      file += words({0, 1, w.row_bytes, 0, 0, 0, 0, i}) + std::string(w.row_bytes, '\x5a');
    }
    const std::string source = source_of(file);
    EXPECT_NE(source.find(std::string("  ") + w.offset_type + " offset;"), std::string::npos);
    EXPECT_NE(source.find("  unsigned char header;"), std::string::npos);
    EXPECT_TRUE(run_converter({"uncarray"}, source).out == file);
  }
  const std::string source = source_of(two_pictures);
  // The limit comes from the type that the source itself declares for the field. It is applied
  // before the number is looked up among the headers, so the message speaks of 255 and not of a
  // header that is not listed.
  const converted over = run_converter({"uncarray"}, edited(source, "{2, 1}", "{2, 256}"));
  EXPECT_EQ(over.err, "<stdin>:" + line_of(source, "{2, 1}") + ": number 256 is more than 255\n");
}

// The comments count the pictures and their bytes, through every carry of a few digits.
TEST(CSource, CommentsNumberEveryPicture) {
  std::string font;
  // Two headers in turn force a table to be written. With one byte a picture, picture i starts at
  // byte i, so the number and the offset in each line must be equal. The 1200 pictures pass 9, 99
  // and 999, where the numbers grow by a digit.
  for (unsigned i = 0; i < 1200; ++i) font += words({8, 1, 1, 0, 0, 0, 0, i % 2}) + "\x5a";
  const std::string source = source_of(font);
  std::size_t at = 0;
  for (unsigned i = 0; i < 1200; ++i) {
    const std::string entry = "  {" + std::to_string(i) + ", " + std::to_string(i % 2) + "}, /* " +
                              std::to_string(i) + " */\n";
    // Each search starts where the last one matched, so the entries must come in order as well as
    // exist.
    at = source.find(entry, at);
    // The test stops at the first miss: a search that starts from npos finds nothing, and every
    // later picture would fail too.
    ASSERT_NE(at, std::string::npos) << entry;
  }
  // The position is not set back to the start, because the comments on the bytes come after the
  // whole table.
  for (unsigned i = 0; i < 1200; ++i) {
    const std::string comment = "  /* " + std::to_string(i) + ": 1 row of 1 byte, from byte " +
                                std::to_string(i) + " */\n  0x5a, /* .#.##.#. */\n";
    at = source.find(comment, at);
    ASSERT_NE(at, std::string::npos) << comment;
  }
}

// Each distinct header is listed once, in the order it first comes, and each picture names
// its own, whatever order the headers come in: the orders that carray follows without a
// look-up, and those it looks up.
TEST(CSource, EachPictureNamesItsHeaderInAnyOrder) {
  // Builds a list of header codes from a rule. The rules below capture nothing, which is what lets
  // them convert to a plain function pointer.
  const auto codes = [](unsigned count, unsigned (*code)(unsigned)) {
    std::vector<unsigned> all;
    for (unsigned i = 0; i < count; ++i) all.push_back(code(i));
    return all;
  };
  // The orders differ in how often a new header follows the last new one and how often an old one
  // returns. In the shuffled order, multiplying by 37 modulo 101 gives 0, 37, 74, 10 and so on; it
  // meets all 101 codes before any repeats. The last order has 50 sorted codes, 100 shuffled ones
  // of which some are old, and then 150 that are new.
  const std::pair<const char*, std::vector<unsigned>> orders[] = {
      {"sorted", codes(40, [](unsigned i) { return i; })},
      {"sorted, in runs", codes(40, [](unsigned i) { return i / 3; })},
      {"coming round again", codes(40, [](unsigned i) { return i % 7; })},
      {"two in turn", codes(40, [](unsigned i) { return i % 2; })},
      {"falling", codes(40, [](unsigned i) { return 40 - i; })},
      {"sorted, with returns", {0, 1, 0, 2, 3, 0, 4, 4, 5}},
      {"shuffled", codes(300, [](unsigned i) { return (i * 37) % 101; })},
      {"sorted, then shuffled, then sorted",
       codes(300, [](unsigned i) { return i < 50 || i >= 150 ? i : (i * 37) % 101; })},
  };
  for (const auto& [order, code_of] : orders) {
    SCOPED_TRACE(order);
    std::string file;
    std::vector<unsigned> distinct;
    std::string table = "  /* offset, header */\n";
    for (std::size_t i = 0; i < code_of.size(); ++i) {
      // The code is split over the last two words, so codes above 255 still give distinct headers:
      // 299 is written as 1, 43. One byte a picture keeps the offset equal to the picture's
      // number.
      file += words({8, 1, 1, 0, 0, 0, code_of[i] >> 8, code_of[i] & 0xFF}) + "\x5a";
      // The expected numbering is found by plain search: a code gets the next number when it first
      // comes. The codes 0, 1, 0, 2 name the headers 0, 1, 0, 2, while in the falling order the
      // first code, 40, is header 0.
      if (std::find(distinct.begin(), distinct.end(), code_of[i]) == distinct.end()) {
        distinct.push_back(code_of[i]);
      }
      // This has to follow the insertion above, so that a code met for the first time is found in
      // its new place.
      const auto header =
          std::find(distinct.begin(), distinct.end(), code_of[i]) - distinct.begin();
      table += "  {" + std::to_string(i) + ", " + std::to_string(header) + "}, /* " +
               std::to_string(i) + " */\n";
    }
    std::string headers;
    for (std::size_t h = 0; h < distinct.size(); ++h) {
      headers += "  {8, 1, 1, 0, 0, 0, " + std::to_string(distinct[h] >> 8) + ", " +
                 std::to_string(distinct[h] & 0xFF) + "}, /* " + std::to_string(h) + " */\n";
    }
    const std::string source = source_of(file);
    // The opening line and the closing brace are part of the text sought, so a missing, extra or
    // repeated entry fails.
    EXPECT_NE(source.find("glyphs_headers[][8] = {\n" + headers + "};\n"), std::string::npos);
    EXPECT_NE(source.find("glyphs_pictures[] = {\n" + table + "};\n"), std::string::npos);
    EXPECT_TRUE(run_converter({"uncarray"}, source).out == file);
  }
}

TEST(CSource, EmptyFileIsNoPictures) {
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    const std::string source = source_of("", layout);
    EXPECT_NE(source.find("#define glyphs_count 0\n"), std::string::npos);
    const converted back = run_converter({"uncarray"}, source);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out, "");
  }
  // Pictures with no bytes at all still need one byte in C.
  const std::string no_bytes = words({0, 3, 0, 0, 0, 0, 0, 0}) + words({0, 0, 9, 0, 0, 0, 0, 1});
  // One picture has 3 rows of no bytes and the other no rows of 9 bytes, so both are headers
  // alone. The reader must come back to exactly those 32 bytes, and must not count the one byte
  // that the array needs in C as a picture's.
  const converted back = run_converter({"uncarray"}, source_of(no_bytes, "--layout=columns"));
  EXPECT_EQ(back.status, 0);
  EXPECT_TRUE(back.out == no_bytes);
}

TEST(CSource, ReadsHandEditedSources) {
  const std::string source = source_of(two_pictures);
  const std::string font = narrow_font();
  const std::string font_source = source_of(font, {"--width=5"});
  // Holds one edit and its effect on the binary file. Zero can stand for no effect because byte 0
  // of a file is not changed by any case here. The source is held by reference, and its address
  // later tells which of the two files is expected.
  struct edit {
    const char* what;
    const std::string& source;
    std::string from, to;
    std::size_t changed_byte;  // of the file, or 0 for none
    char becomes;
  };
  // Most of these edits change only how the source is spelled, so the original file must come
  // back: 0300 in octal is 192, the same as 0xc0. Where a value changes, the offset counts from
  // the start of the file: byte 15 is the low half of the last header word, and byte 16 is the
  // first byte of picture 0's rows.
  const edit edits[] = {
      {"a byte in decimal", source, "0xc0,", "255,", 16, '\xFF'},
      {"a byte in octal", source, "0xc0,", "0300,", 0, 0},
      {"a byte in capitals with suffixes", source, "0x01,", "0X1uL,", 0, 0},
      {"a header word in hexadecimal, a comma after the last", source, "{8, 2, 1, 8, 0, 0, 0, 65}",
       "{8, 2, 1, 8, 0, 0, 0, 0x41,}", 0, 0},
      {"a header word changed", source, "{8, 2, 1, 8, 0, 0, 0, 65}", "{8, 2, 1, 8, 0, 0, 0, 66}",
       15, 'B'},
      {"the entries on one line", source, "}, /* 0 */\n  {", "},{", 0, 0},
      {"no comma after the last entry", source, "{2, 1}, /* 1 */", "{2, 1}", 0, 0},
      {"a comment and a suffix in a directive", source, "#define glyphs_count 2",
       "#  define glyphs_count 2u // the count", 0, 0},
      {"a guard of another name", source, "GLYPHS_CARRAY_H\n#define GLYPHS_CARRAY_H",
       "MY_FONT_H\n#define MY_FONT_H", 0, 0},
      {"headers included by hand", source, "#define glyphs_layout",
       "#include <stddef.h>\n#include \"my.h\"\n#define glyphs_layout", 0, 0},
      {"a header included among the macros", source, "#define glyphs_count",
       "#include <avr/pgmspace.h>\n#define glyphs_count", 0, 0},
      {"an attribute added by hand", source, "glyphs_bytes[] = {",
       "glyphs_bytes[] __attribute__((aligned(4))) = {", 0, 0},
      {"an address space added by hand before the name", source, "char glyphs_bytes[] = {",
       "char __code glyphs_bytes[] = {", 0, 0},
      {"words before the name and after the declarator", source, "short glyphs_headers[][8] = {",
       "short __attribute__((aligned(2))) glyphs_headers[][8] PROGMEM = {", 0, 0},
      {"wider fields", source, "unsigned char offset;", "unsigned long offset;", 0, 0},
      {"a drawing edited out of step", source, "/* ##...... */", "/* a * b / c\n */", 0, 0},
      {"no comma after the last byte", source, "0x34, /* ...#..#...##.#.. */", "0x34 /* */", 0, 0},
      {"a byte of a shared header's picture", font_source, "0xf8, /* ##### */", "0xf0,", 16,
       '\xF0'},
      {"a backslash inside a line", source, "/* ##...... */", "/* \\ */ // a \\ b", 0, 0},
  };
  for (const edit& e : edits) {
    SCOPED_TRACE(e.what);
    // Addresses are compared, not texts: an edit that refers to the first source expects the two
    // small pictures, and any other expects the narrow font.
    std::string expected = &e.source == &source ? two_pictures : font;
    if (e.changed_byte != 0) expected[e.changed_byte] = e.becomes;
    const converted back = run_converter({"uncarray"}, edited(e.source, e.from, e.to));
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.status, 0);
    EXPECT_TRUE(back.out == expected);
  }
}

// The entries of the tables in carray's exact form are read straight from the text, and
// in any other form token by token: forms close to carray's must come to the same either
// way. A comment after the "{" sends an entry to the tokens.
TEST(CSource, EntriesCloseToTheWrittenFormAreReadAsTheirTokensAre) {
  const std::string source = source_of(two_pictures);
  // `read` says whether the source must be accepted. It does not say that the original file comes
  // back, since some accepted edits change a value.
  struct entry_edit {
    std::string from, to;
    bool read;
  };
  const std::string header = "{8, 2, 1, 8, 0, 0, 0, 65}";
  const std::string table = "{2, 1}";
  // {2, 0} is accepted because header 0 describes two rows of one byte, as many bytes as header
  // 1's one row of two. The offset 18446744073709551618 is 2 to the power 64 plus 2, which would
  // pass for the correct 2 if it wrapped round in 64 bits. Among the header words, nineteen nines
  // fit 64 bits and twenty do not, so both sides of that limit are tried.
  const entry_edit edits[] = {
      {header, header, true},
      {header, "{8, 2, 1, 8, 0, 0, 0, 0x41}", true},
      {header, "{8, 2, 1, 8, 0, 0, 0, 0101}", true},
      {header, "{8, 2, 1, 8, 0, 0, 0, 65u}", true},
      {header, "{8, 2, 1, 8, 0, 0, 0, 65,}", true},
      {header, "{8,2,1,8,0,0,0,65}", true},
      {header, "{8 , 2, 1, 8, 0, 0, 0, 65 }", true},
      {header, "{8, 2, 1, 8, 0, 0, 0, 66}", true},
      {header, "{8, 2, 1, 8, 0, 0, 0, 00}", true},
      {header, "{8, 2, 1, 8, 0, 0, 0, 65536}", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, 9999999999999999999}", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, 99999999999999999999}", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, 6.5}", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, 08}", false},
      {header, "{8, 2, 1, 8, 0, 0, 0}", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, 65, 1}", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, }", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, 65}}", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, 65} 1", false},
      {header, "{8, 2, 1, 8, 0, 0, 0, 65\\\n}", false},
      {table, table, true},
      {table, "{2, 01}", true},
      {table, "{2,1,}", true},
      {table, "{2, 0}", true},
      {table, "{3, 1}", false},
      {table, "{2, 2}", false},
      {table, "{2, 256}", false},
      {table, "{18446744073709551618, 1}", false},
      {table, "{2}", false},
      {table, "{2, 1, 0}", false},
      {table, "{2, -1}", false},
  };
  for (const entry_edit& e : edits) {
    SCOPED_TRACE(e.from + " as " + e.to);
    const converted fast = run_converter({"uncarray"}, edited(source, e.from, e.to));
    // An empty comment goes in after the opening brace, and the rest of the entry stays as it is.
    // It adds no newline, so both readings must name the same line in their messages.
    const std::string by_tokens = "{/**/" + e.to.substr(1);
    const converted general = run_converter({"uncarray"}, edited(source, e.from, by_tokens));
    EXPECT_EQ(fast.status == 0, e.read) << fast.err;
    EXPECT_EQ(fast.status, general.status);
    EXPECT_EQ(fast.err, general.err);
    // The two readings are compared with each other, not with the original file, because an edit
    // such as 66 for 65 is accepted and gives different bytes.
    EXPECT_TRUE(fast.out == general.out);
  }
  // A source cut short just after an entry.
  const std::string cut = source.substr(0, source.find(table) + table.size());
  // The text ends at the closing brace of picture 1's entry, with no comma, newline or end of the
  // table after it, so the reader meets the end of its input just where it would look for what
  // follows an entry.
  const converted fast = run_converter({"uncarray"}, cut);
  const converted general =
      run_converter({"uncarray"}, edited(cut, table, "{/**/" + table.substr(1)));
  EXPECT_NE(fast.status, 0);
  EXPECT_EQ(fast.err, general.err);
}

TEST(CSource, RefusesSourcesNamingTheLine) {
  const std::string source = source_of(two_pictures);
  const std::string pages = source_of(two_pictures, "--layout=pages");
  const std::string font = source_of(narrow_font(), {"--width=5"});
  // The lines are looked up in the unedited sources. They hold for the edited ones because each
  // edit leaves the lines before its own place as they were.
  const std::string second = line_of(source, "{2, 1}");
  const std::string count = line_of(source, "#define glyphs_count 2");
  const std::string define = line_of(source, "#define GLYPHS");
  const std::string layout = line_of(source, "#define glyphs_layout");
  const std::string first_byte = line_of(source, "0xc0,");
  const std::string last_byte = line_of(source, "0x12, 0x34,");
  // The source ends with a newline, so the number of newlines plus one is the line on which
  // anything appended to it begins.
  const std::string after = std::to_string(std::count(source.begin(), source.end(), '\n') + 1);
  std::string tall = words({3, 13, 2, 0, 0, 0, 0, 0});
  // The 26 bytes fill 13 rows of two. In pages that makes two bands of 16 columns, and the second
  // band has only five rows, so its bytes may set no bit beyond 0x1f.
  for (char b = 0; b < 26; ++b) tall += b;
  const std::string tall_pages = source_of(tall, "--layout=pages");
  // `says` is the message from the line number on; the loop puts the input's name before it and a
  // newline after it.
  struct refusal {
    const char* what;
    std::string text;
    std::vector<const char*> options;
    std::string says;
  };
  // The line named is not always the one edited. A directive cut in two is reported on the line
  // where it began, and a wrong count on its own line although only the table shows it to be
  // wrong. Bytes that end too early are reported at the closing brace, one line below the last
  // bytes. In the tall picture, band 1 starts at byte 16, so byte 19 is its column 3, and 0x3f
  // sets row 13, one past the last.
  const refusal cases[] = {
      {"a byte too large",
       edited(source, "0xc0,", "0x100,"),
       {},
       first_byte + ": number 0x100 is more than 255"},
      {"no number",
       edited(source, "0xc0,", "0x1g,"),
       {},
       first_byte + ": \"0x1g\" is not a decimal, octal or hexadecimal integer"},
      {"a negative number",
       edited(source, "0xc0,", "-1,"),
       {},
       first_byte + ": expected a number, found \"-\""},
      {"another directive",
       edited(source, "#define glyphs_count", "#undef glyphs_count"),
       {},
       count + ": expected \"define\", found \"undef\""},
      {"a directive cut by a newline",
       edited(source, "#define glyphs_count 2", "#define glyphs_count\n2"),
       {},
       count + ": expected more of the directive on its line, found \"2\""},
      {"more after a directive",
       edited(source, "#define glyphs_count 2", "#define glyphs_count 2 3"),
       {},
       count + ": expected the end of the directive's line, found \"3\""},
      {"a guard that guards nothing",
       edited(source, "#define GLYPHS_CARRAY_H", "#define GLYPHS_H"),
       {},
       define + ": #define GLYPHS_H is not the guard that #ifndef tests, GLYPHS_CARRAY_H"},
      {"a line comment that ends in a backslash",
       edited(source, "#define glyphs_count", "// note \\\n#define glyphs_count"),
       {},
       count + ": the line ends in a backslash, which joins the next line to it"},
      {"a backslash after blanks at a line's end",
       edited(source, "0xc0, /* ##...... */", "0xc0, \\  "),
       {},
       first_byte + ": the line ends in a backslash, which joins the next line to it"},
      {"a comment left open", source + "/* left open\n", {}, after + ": comment is not closed"},
      {"another name",
       edited(source, "#define glyphs_count 2", "#define fonts_count 2"),
       {},
       count + ": expected a name ending in \"_count\", begun as the others are, found "
               "\"fonts_count\""},
      {"an array's name mistyped, after an attribute",
       edited(source, "const unsigned char glyphs_bytes[] = {",
              "const unsigned char __code glyph_bytes[] = {"),
       {},
       line_of(source, "const unsigned char glyphs_bytes[] = {") +
           ": expected a name ending in \"_bytes\", begun as the others are, found "
           "\"glyph_bytes\""},
      {"words where an array's name should be",
       edited(source, "const unsigned char glyphs_bytes[] = {", "const unsigned char glyphs[] = {"),
       {},
       line_of(source, "const unsigned char glyphs_bytes[] = {") +
           ": expected a name ending in \"_bytes\", begun as the others are, found \"=\""},
      {"a layout unknown",
       edited(source, "_layout \"rows\"", "_layout \"diagonal\""),
       {},
       layout +
           ": no layout is named \"diagonal\" (rows, rows-lsb, pages, columns or columns-lsb)"},
      {"a layout escaped",
       edited(source, "_layout \"rows\"", "_layout \"ro\\x77s\""),
       {},
       layout + ": expected a layout's name in double quotes, found \"\\x22\""},
      {"another layout asked for",
       source,
       {"--layout=pages"},
       layout + ": the source's layout is rows, not pages"},
      {"a field of another type",
       edited(source, "unsigned char offset;", "int offset;"),
       {},
       line_of(source, "unsigned char offset;") + ": expected \"unsigned\", found \"int\""},
      {"a header not listed",
       edited(source, "{2, 1}", "{2, 2}"),
       {},
       second + ": picture 1 has header 2, but 2 headers are listed"},
      {"an offset not after the picture before",
       edited(source, "{2, 1}", "{3, 1}"),
       {},
       second + ": picture 1 starts at byte 3, but the pictures before it end at byte 2"},
      {"a count not the table's",
       edited(source, "glyphs_count 2", "glyphs_count 3"),
       {},
       count + ": the count is 3, but the table holds 2 pictures"},
      {"rows not the header's",
       edited(font, "glyphs_rows 3", "glyphs_rows 4"),
       {},
       line_of(font, "glyphs_rows 3") +
           ": the pictures have 4 rows, but their header's [1] says 3"},
      {"row bytes not the header's",
       edited(font, "glyphs_row_bytes 1", "glyphs_row_bytes 2"),
       {},
       line_of(font, "glyphs_row_bytes 1") +
           ": the pictures have 2 bytes a row, but their header's [2] says 1"},
      {"a width too wide",
       edited(font, "glyphs_width 5", "glyphs_width 9"),
       {},
       line_of(font, "glyphs_width 5") +
           ": a width of 9 pixels does not fit picture 0, which is at most 8 pixels wide"},
      {"bytes a picture not its shape's",
       edited(font, "glyphs_picture_bytes 3", "glyphs_picture_bytes 4"),
       {},
       line_of(font, "glyphs_picture_bytes 3") + ": the pictures take 3 bytes each, not 4"},
      {"a second header for pictures that share one",
       edited(font, "}, /* 0 */\n", "}, {0, 0, 0, 0, 0, 0, 0, 0},\n"),
       {},
       line_of(font, "}, /* 0 */\n") + ": the pictures share one header, but 2 are listed"},
      {"a byte too many",
       edited(source, "0x12, 0x34,", "0x12, 0x34, 0,"),
       {},
       last_byte + ": the bytes go on past the 4 that the pictures take"},
      {"a byte too few",
       edited(source, "0x12, 0x34, /* ...#..#...##.#.. */", "0x12,"),
       {},
       std::to_string(std::stoi(last_byte) + 1) +
           ": the bytes end after 3 of the 4 that the pictures take"},
      {"a byte too few of a shared header's pictures",
       edited(font, "  0x88, /* #...# */\n};", "};"),
       {},
       line_of(font, "  0x88, /* #...# */\n};") +
           ": the bytes end after 14 of the 15 that the pictures take"},
      {"a pixel below the picture",
       edited(pages, "  0x00,\n  0x00,\n  0x00,\n  0x00,\n  0x00,\n  0x02,",
              "  0x00,\n  0x00,\n  0x00,\n  0x00,\n  0x00,\n  0x06,"),
       {},
       line_of(pages, "  0x02,\n  /* 1") +
           ": byte 7 sets a pixel outside picture 0, below its last row or right of its width"},
      {"a pixel below the picture amid drawn lines",
       edited(tall_pages, "0x00, 0x1f, /*", "0x00, 0x3f, /*"),
       {},
       line_of(tall_pages, "0x00, 0x1f, /*") +
           ": byte 19 sets a pixel outside picture 0, below its last row or right of its width"},
      {"something after the source",
       source + "int x;\n",
       {},
       after + ": expected the end of the source, found \"int\""},
      {"an empty text", "", {}, "1: expected \"#\", found the end of the source"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.what);
    std::vector<const char*> args = {"uncarray"};
    // The options go after the verb, which has to stay the first argument.
    args.insert(args.end(), r.options.begin(), r.options.end());
    const converted c = run_converter(args, r.text);
    EXPECT_EQ(c.status, 1);
    // Even when the fault comes after the last byte of the source, as with the text added at the
    // end, nothing may have been written before it was found.
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "<stdin>:" + r.says + "\n");
  }
}

// Sources that carray wrote up to release 1.4.0 are kept by hand as a font's master: read
// in each layout, edited or not, and refused as that release refused them.
TEST(CSource, ReadsTheFormOfRelease140) {
  const std::filesystem::path folder = BITMAPTEXT_FIXTURES;
  // What the fixtures were made from: the sample picture, four glyphs of the font, and a
  // picture of 12 rows, whose last band of 8 is part empty.
  std::string file = contents(folder / "one-picture.bin") +
                     contents(folder / "font.bin").substr(0, 128) +
                     words({8, 12, 1, 0, 0, 0, 0, 0});
  // Twelve rows with the values 11 to 1C in hexadecimal, all different, so that a row put in the
  // wrong place would show.
  for (char b = 0x11; b < 0x1D; ++b) file += b;
  const auto fixture = [&](const char* layout) {
    return contents(folder / (std::string("carray-1.4.0-") + layout + ".c"));
  };
  // In this form each entry of the table holds the rows, the bytes a row, the offset and a header
  // of its own, as in {12, 1, 208, {8, 12, 1, ...}}, where the newer form has only an offset and a
  // header's number.
  const std::string rows = fixture("rows"), pages = fixture("pages");
  struct edit {
    const char* what;
    std::string source;
    std::string from, to;
    std::size_t changed_byte;  // of the file, or 0 for none
    char becomes;
  };
  // The byte redrawn is the first row of the last picture. Four glyphs of 16 bytes end at offset
  // 208, so the sample picture has 144 bytes of rows and is 160 with its header. Adding 128 for
  // the glyphs and 16 for the last header gives 304. The new value, 145, is 0x91, which draws as
  // #..#...#.
  const edit edits[] = {
      {"rows as written", rows, "", "", 0, 0},
      {"rows-lsb as written", fixture("rows-lsb"), "", "", 0, 0},
      {"pages as written", pages, "", "", 0, 0},
      {"columns as written", fixture("columns"), "", "", 0, 0},
      {"a row drawn anew, its byte in decimal, an entry's comma and comment gone", rows,
       "0x11, /* ...#...# */", "145, /* #..#...# */", 304, '\x91'},
      {"entries on one line, a header word in hexadecimal", rows,
       "0, 0}}, /* 4 */\n  {12, 1, 208, {8, 12, 1, 0, 0, 0, 0, 0}}, /* 5 */",
       "0, 0}}, {12, 1, 208, {8, 0xc, 1, 0, 0, 0, 0, 0,},}", 0, 0},
  };
  for (const edit& e : edits) {
    SCOPED_TRACE(e.what);
    std::string expected = file;
    if (e.changed_byte != 0) expected[e.changed_byte] = e.becomes;
    const converted back =
        run_converter({"uncarray"}, e.from.empty() ? e.source : edited(e.source, e.from, e.to));
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.status, 0);
    EXPECT_TRUE(back.out == expected);
  }
  struct refusal {
    const char* what;
    std::string text;
    std::string says;
  };
  // In pages the last picture starts at byte 208 and takes two bands of 8 columns, so byte 223 is
  // its last. Its second band holds rows 8 to 11 in bits 0 to 3; changing 0x05 to 0x15 sets bit 4,
  // a row 12 that the picture does not have.
  const refusal cases[] = {
      {"a pixel below the last row", edited(pages, "  0x05,\n};", "  0x15,\n};"),
       line_of(pages, "  0x05,\n};") +
           ": byte 223 sets a pixel outside picture 5, below its last row or right of its width"},
      {"an offset out of step", edited(rows, "{16, 1, 160,", "{16, 1, 161,"),
       line_of(rows, "{16, 1, 160,") +
           ": picture 2 starts at byte 161, but the pictures before it end at byte 160"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.what);
    const converted c = run_converter({"uncarray"}, r.text);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "<stdin>:" + r.says + "\n");
  }
}

TEST(CSource, NamesComeFromTheFileOrTheOption) {
  // The process number in the folder's name keeps test programs that run at the same time from
  // writing over, or removing, each other's files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("c-source-names-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct named {
    const char* file;
    const char* name;
  };
  // A byte that cannot stand in a C identifier becomes an underscore, and a name that would begin
  // with a digit gets "pictures_" in front. The last name begins with one letter stored as two
  // bytes, so it gets two underscores.
  for (const named& n :
       {named{"font.bin", "font_bin"}, named{"8x16 font.bin", "pictures_8x16_font_bin"},
        named{"\xC3\xBCmlaut", "__mlaut"}}) {
    SCOPED_TRACE(n.file);
    const std::filesystem::path path = folder / n.file;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the program opens the file.
    std::ofstream(path, std::ios::binary) << two_pictures;
    const converted c = run_converter({"carray", path.c_str()}, "");
    EXPECT_EQ(c.status, 0);
    EXPECT_NE(c.out.find(std::string("const unsigned char ") + n.name + "_bytes[] = {"),
              std::string::npos);
  }
  // The checks in the loop do not end the test when they fail, so the folder is removed in that
  // case too.
  std::filesystem::remove_all(folder);
  // Standard input has no file name to build on, so the name is "pictures".
  EXPECT_NE(run_converter({"carray"}, two_pictures).out.find(" pictures_bytes[] = {"),
            std::string::npos);
}

TEST(CSource, RefusesBadOptions) {
  struct bad {
    std::vector<const char*> args;
    const char* says;
  };
  // The largest width, 524280, is 65535 times 8: the most bytes a row that a 16-bit header word
  // can state, in pixels. A quotation mark inside a quoted value is shown as \x22 in the message,
  // so that it cannot be taken for the end of the value.
  const bad cases[] = {
      {{"carray", "--name=8bit"}, "bitmaptext: --name=8bit is not a C identifier\n"},
      {{"carray", "--name="}, "bitmaptext: --name= is not a C identifier\n"},
      {{"carray", "--name=a-b"}, "bitmaptext: --name=a-b is not a C identifier\n"},
      {{"carray", "--layout=page"},
       "bitmaptext: no layout is named \"page\" (rows, rows-lsb, pages, columns or "
       "columns-lsb)\n"},
      {{"uncarray", "--layout="},
       "bitmaptext: no layout is named \"\" (rows, rows-lsb, pages, columns or columns-lsb)\n"},
      {{"carray", "--attribute=x = 1"},
       "bitmaptext: --attribute=\"x = 1\" is not words that can stand before a declarator on one "
       "line\n"},
      {{"carray", "--attribute=__attribute__((section(\".x"},
       "bitmaptext: --attribute=\"__attribute__((section(\\x22.x\" is not words that can "
       "stand before a declarator on one line\n"},
      {{"carray", "--attribute=/* no */"},
       "bitmaptext: --attribute=\"/* no */\" is not words that can stand before a declarator on "
       "one line\n"},
      {{"carray", "--include=stdio.h"},
       "bitmaptext: --include=\"stdio.h\" is not a header's name in <> or \"\"\n"},
      {{"carray", "--include=<a>b>"},
       "bitmaptext: --include=\"<a>b>\" is not a header's name in <> or \"\"\n"},
      {{"carray", "--width=0"},
       "bitmaptext: --width=\"0\" is not a number of pixels from 1 to 524280\n"},
      {{"carray", "--width=5x"},
       "bitmaptext: --width=\"5x\" is not a number of pixels from 1 to 524280\n"},
  };
  for (const bad& b : cases) {
    SCOPED_TRACE(b.says);
    // The input is the same for both verbs. It is no C source, so for uncarray the expected
    // message also shows that a bad option is reported ahead of anything wrong with the input.
    const converted c = run_converter(b.args, two_pictures);
    // Status 2 marks a command line that cannot be used, as distinct from status 1 for input that
    // is refused.
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, b.says);
  }
  // Options of the other verbs, and uncarray's --name, are usage errors.
  for (const std::vector<const char*>& args : {std::vector<const char*>{"uncarray", "--name=x"},
                                               {"uncarray", "--header"},
                                               {"uncarray", "--width=8"},
                                               {"carray", "--rest=hex"},
                                               {"show", "--layout=rows"}}) {
    const converted c = run_converter(args, two_pictures);
    EXPECT_EQ(c.status, 2);
    // Only the opening words are checked, so the usage text itself can change without touching
    // this test.
    EXPECT_EQ(c.err.rfind("bitmaptext: usage: ", 0), 0U);
  }
}

}  // namespace
