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

// Calls the converter with an argument list and an input string, and gets back its output, its
// messages and its exit status. Several tests start from the small file two_pictures: source_of
// turns it into C text, edited changes one place in that text, and uncarray must then return the
// expected bytes or refuse with an exact message. For fixtures, leading_pictures works out
// separately which bytes should survive the trip. The tests share only constant data, so their
// order does not matter.
converted run_converter(std::vector<const char*> args, std::string_view input,
                        const bitmaptext::frame_options& options = {}) {
  return reference::run_file_converter(std::move(args), input, options);
}

// Builds a header from its words, high byte first, so 65 becomes a zero byte and 'A'. Appending a
// list of characters keeps the zero bytes, which a C string would end at.
std::string words(std::initializer_list<unsigned> values) {
  std::string out;
  for (const unsigned w : values) out += {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
  return out;
}

// Two small pictures: two rows of a byte, and one row of two bytes.
const std::string two_pictures =
    words({8, 2, 1, 8, 0, 0, 0, 65}) + "\xC0\x01" + words({16, 1, 2, 0, 1, 2, 3, 4}) + "\x12\x34";

const char* const layouts[] = {"--layout=rows", "--layout=rows-lsb", "--layout=pages",
                               "--layout=columns"};

// The name is fixed so that tests can search for glyphs_count and the like. A failed or noisy
// conversion is reported here, but its output is still returned and the calling test goes on.
std::string source_of(const std::string& file, const char* layout = "--layout=rows") {
  const converted c = run_converter({"carray", layout, "--name=glyphs"}, file);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err, "");
  return c.out;
}

// The line, from 1, on which `what` first appears in `text`.
std::string line_of(const std::string& text, const std::string& what) {
  // Text that is not found gives npos, which is cut to the length, so the answer is then the line
  // after the last newline rather than a read past the end.
  const auto at = static_cast<std::ptrdiff_t>(std::min(text.find(what), text.size()));
  return std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n'));
}

// In pages, a byte holds one column of up to eight rows, the top row in bit 0. Picture 0 has rows
// ##...... and .......#, so columns 0 and 1 are 0x01 and column 7 is 0x02. Its two rows still fill
// a band of eight bytes, which is why picture 1 starts at offset 8. The drawings show the
// picture's rows in order, not the bytes they stand beside.
TEST(CSource, WritesTheTableThenTheBytesBesideTheirRows) {
  const std::string source = source_of(two_pictures, "--layout=pages");
  // rfind with position 0 can match only at the start, so this tests a prefix without searching
  // the rest.
  EXPECT_EQ(source.rfind("/* Pictures as C arrays, their bytes in the layout \"pages\":\n", 0), 0U);
  EXPECT_EQ(source.substr(source.find("struct glyphs_picture {")),
            "struct glyphs_picture {\n"
            "  unsigned short rows;      /* header[1] */\n"
            "  unsigned short row_bytes; /* header[2] */\n"
            "  unsigned long offset;     /* where its bytes start in glyphs_bytes */\n"
            "  unsigned short header[8];\n"
            "};\n"
            "\n"
            "extern const char glyphs_layout[];\n"
            "extern const unsigned long glyphs_count;\n"
            "extern const struct glyphs_picture glyphs_pictures[];\n"
            "extern const unsigned char glyphs_bytes[];\n"
            "\n"
            "const char glyphs_layout[] = \"pages\";\n"
            "const unsigned long glyphs_count = 2;\n"
            "\n"
            "const struct glyphs_picture glyphs_pictures[] = {\n"
            "  /* rows, row_bytes, offset, header */\n"
            "  {2, 1, 0, {8, 2, 1, 8, 0, 0, 0, 65}}, /* 0 */\n"
            "  {1, 2, 8, {16, 1, 2, 0, 1, 2, 3, 4}}, /* 1 */\n"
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
            "};\n");
}

std::vector<std::filesystem::path> fixtures() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(BITMAPTEXT_FIXTURES)) {
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  }
  // Without a least count, an empty folder would let the loops over the fixtures pass with nothing
  // tested.
  EXPECT_GE(files.size(), 5U);
  return files;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The complete pictures at the start of a file.
std::string leading_pictures(const std::string& file) {
  std::size_t at = 0;
  // `at` is captured by reference, so word(1) and word(2) are the row count and row length of the
  // picture now being looked at.
  const auto word = [&](std::size_t i) {
    return std::size_t{static_cast<unsigned char>(file[at + 2 * i])} << 8 |
           static_cast<unsigned char>(file[at + 2 * i + 1]);
  };
  // The length test comes first because word() reads header bytes that may not be there. `at`
  // moves only over a picture that fits, so the subtraction cannot wrap. For two_pictures it goes
  // to 18 and then 36; a few stray bytes after that would be left out.
  while (file.size() - at >= 16 && 16 + word(1) * word(2) <= file.size() - at) {
    at += 16 + word(1) * word(2);
  }
  return file.substr(0, at);
}

TEST(CSource, EveryFixtureComesBackInEveryLayout) {
  for (const auto& path : fixtures()) {
    const std::string file = contents(path);
    const std::string pictures = leading_pictures(file);
    for (const char* layout : layouts) {
      // The programs' own buffers, and small ones that cut lines and tokens everywhere.
      for (const std::size_t size : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(path.filename().string() + " " + layout + " " + std::to_string(size));
        bitmaptext::frame_options options;
        options.conversion.read = size, options.conversion.write = size;
        const converted c = run_converter({"carray", layout}, file, options);
        // Trailing bytes that form no picture give status 1 and a message, yet the pictures before
        // them are still written as a complete source, which is why the way back below must
        // succeed for every fixture.
        EXPECT_EQ(c.status, pictures == file ? 0 : 1);
        EXPECT_EQ(c.err.find(": not a picture from byte ") != std::string::npos, pictures != file);
        const converted back = run_converter({"uncarray"}, c.out, options);
        EXPECT_EQ(back.status, 0);
        EXPECT_EQ(back.err, "");
        // Compared inside EXPECT_TRUE so that a failure does not print whole binary files.
        EXPECT_TRUE(back.out == pictures);
        // Naming the layout that the source already records is accepted; naming a different one is
        // refused, as RefusesSourcesNamingTheLine checks.
        EXPECT_EQ(run_converter({"uncarray", layout}, c.out, options).status, 0);
      }
    }
  }
}

// The comments count the pictures and their bytes, through every carry of a few digits.
TEST(CSource, CommentsNumberEveryPicture) {
  std::string font;
  // Each picture has a single pixel byte, so its offset equals its index. 1200 of them take both
  // numbers through 9 to 10, 99 to 100 and 999 to 1000.
  for (unsigned i = 0; i < 1200; ++i) font += words({8, 1, 1, 0, 0, 0, 0, 0}) + "\x5a";
  const std::string source = source_of(font);
  std::size_t at = 0;
  for (unsigned i = 0; i < 1200; ++i) {
    const std::string entry = "  {1, 1, " + std::to_string(i) + ", {8, 1, 1, 0, 0, 0, 0, 0}}, /* " +
                              std::to_string(i) + " */\n";
    // Searching on from the last match checks the order as well as the presence of the entries.
    // `at` is not reset before the second loop, so the bytes must also come after the table.
    at = source.find(entry, at);
    // ASSERT ends the test here, since a search starting from npos would make every later entry
    // fail too.
    ASSERT_NE(at, std::string::npos) << entry;
  }
  for (unsigned i = 0; i < 1200; ++i) {
    const std::string comment = "  /* " + std::to_string(i) + ": 1 row of 1 byte, from byte " +
                                std::to_string(i) + " */\n  0x5a, /* .#.##.#. */\n";
    at = source.find(comment, at);
    ASSERT_NE(at, std::string::npos) << comment;
  }
}

// Covers two kinds of nothing: a file with no pictures, and pictures whose rows or row length is
// 0. The latter still have headers, which must come back although there are no pixels to carry
// them.
TEST(CSource, EmptyFileIsATableOfNoPictures) {
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    const std::string source = source_of("", layout);
    EXPECT_NE(source.find("glyphs_count = 0;"), std::string::npos);
    const converted back = run_converter({"uncarray"}, source);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out, "");
  }
  // Pictures with no bytes at all still need one byte in C.
  const std::string no_bytes = words({0, 3, 0, 0, 0, 0, 0, 0}) + words({0, 0, 9, 0, 0, 0, 0, 1});
  // The first picture has three rows of no bytes and the second no rows of nine bytes, so both are
  // bare 16-byte headers with every offset 0.
  const converted back = run_converter({"uncarray"}, source_of(no_bytes, "--layout=columns"));
  EXPECT_EQ(back.status, 0);
  EXPECT_TRUE(back.out == no_bytes);
}

// The source with `from` replaced by `to`, which must be there.
std::string edited(std::string source, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced, so `from` has to be long enough to pick out the
  // intended place.
  const std::size_t at = source.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // The expectation above has already failed the test in this case; returning the source unchanged
  // avoids the exception that replace throws for a position past the end.
  return at == std::string::npos ? source : source.replace(at, from.size(), to);
}

// Each edit keeps the source valid, so uncarray must accept it without a message. Most change only
// the spelling and must give the same file back, as 0300 is 0xC0 in octal. Two change a value, and
// exactly one byte of the file must follow.
TEST(CSource, ReadsHandEditedSources) {
  const std::string source = source_of(two_pictures);
  struct edit {
    const char* what;
    std::string from, to;
    // Counted from the start of two_pictures: 16 is the first pixel byte, just after the header,
    // and 15 is the low byte of the last header word, where 66 is 'B'.
    std::size_t changed_byte;  // of the file, or 0 for none
    char becomes;
  };
  const edit edits[] = {
      {"a byte in decimal", "0xc0,", "255,", 16, '\xFF'},
      {"a byte in octal", "0xc0,", "0300,", 0, 0},
      {"a byte in capitals with suffixes", "0x01,", "0X1uL,", 0, 0},
      {"a header word in hexadecimal, a comma after the last", "{8, 2, 1, 8, 0, 0, 0, 65}",
       "{8, 2, 1, 8, 0, 0, 0, 0x41,}", 0, 0},
      {"a header word changed", "{8, 2, 1, 8, 0, 0, 0, 65}", "{8, 2, 1, 8, 0, 0, 0, 66}", 15, 'B'},
      {"the entries on one line", "}}, /* 0 */\n  {", "}},{", 0, 0},
      {"no comma after the last entry", "}}, /* 1 */", "}}", 0, 0},
      {"line comments and no white space", "const unsigned long glyphs_count = 2;",
       "// the count\nconst unsigned long glyphs_count=2//\n;", 0, 0},
      {"a drawing edited out of step", "/* ##...... */", "/* a * b / c\n */", 0, 0},
      {"no comma after the last byte", "0x34, /* ...#..#...##.#.. */", "0x34 /* */", 0, 0},
  };
  for (const edit& e : edits) {
    SCOPED_TRACE(e.what);
    std::string expected = two_pictures;
    if (e.changed_byte != 0) expected[e.changed_byte] = e.becomes;
    const converted back = run_converter({"uncarray"}, edited(source, e.from, e.to));
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.status, 0);
    EXPECT_TRUE(back.out == expected);
  }
}

// Each case breaks the source in one place and gives the line and wording of the complaint.
// Problems of agreement are covered as well as syntax: counts, offsets and header words that
// contradict one another, and pixels set where the picture has no row.
TEST(CSource, RefusesSourcesNamingTheLine) {
  // Line numbers are looked up in the unedited sources. They hold for the edited ones because an
  // edit keeps the lines before the fault; the added #include, for example, takes the very line
  // that the layout had.
  const std::string source = source_of(two_pictures);
  const std::string pages = source_of(two_pictures, "--layout=pages");
  const std::string table = line_of(source, "{2, 1, 0");
  const std::string second = line_of(source, "{1, 2, 2");
  const std::string count = line_of(source, "glyphs_count = 2");
  const std::string layout = line_of(source, "glyphs_layout[] =");
  const std::string first_byte = line_of(source, "0xc0,");
  const std::string last_byte = line_of(source, "0x12, 0x34,");
  // The line that begins after the last newline, where text added to the end of the source lands.
  const std::string after = std::to_string(std::count(source.begin(), source.end(), '\n') + 1);
  // Entries alike but for their offsets, and a picture of many drawn lines: read in runs.
  std::string alike;
  // Every picture here takes two bytes, so the offsets are 0, 2, 4 and 6. The case that uses them
  // changes only the last to 7, after three entries that are right.
  for (int i = 0; i < 4; ++i) alike += words({8, 2, 1, 0, 0, 0, 0, 0}) + "\x01\x02";
  const std::string alike_source = source_of(alike);
  // Thirteen rows need two bands in pages, and the second holds rows 8 to 12 in bits 0 to 4.
  // Column 3 is set in all five, giving 0x1f at byte 16 + 3 = 19; changing it to 0x3f sets bit 5,
  // a row 13 that does not exist.
  std::string tall = words({3, 13, 2, 0, 0, 0, 0, 0});
  for (char b = 0; b < 26; ++b) tall += b;
  const std::string tall_pages = source_of(tall, "--layout=pages");
  struct refusal {
    const char* what;
    std::string text;
    std::vector<const char*> options;
    std::string says;
  };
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
      {"a preprocessor line",
       edited(source, "const char glyphs_layout[] =", "#include <x>\nconst char glyphs_layout[] ="),
       {},
       layout + ": expected \"const\", found \"#\""},
      {"a comment left open", source + "/* left open\n", {}, after + ": comment is not closed"},
      {"another name",
       edited(source, "glyphs_count = 2", "fonts_count = 2"),
       {},
       count + ": expected a name ending in \"_count\", begun as the others are, found "
               "\"fonts_count\""},
      {"a layout unknown",
       edited(source, "= \"rows\"", "= \"diagonal\""),
       {},
       layout + ": no layout is named \"diagonal\" (rows, rows-lsb, pages or columns)"},
      {"a layout escaped",
       edited(source, "= \"rows\"", "= \"ro\\x77s\""),
       {},
       layout + ": expected a layout's name in double quotes, found \"\\x22\""},
      {"another layout asked for",
       source,
       {"--layout=pages"},
       layout + ": the source's layout is rows, not pages"},
      {"rows not the header's",
       edited(source, "{2, 1, 0, {8, 2,", "{3, 1, 0, {8, 2,"),
       {},
       table + ": picture 0 has 3 rows, but its header[1] says 2"},
      {"row bytes not the header's",
       edited(source, "{2, 1, 0, {8, 2, 1,", "{2, 1, 0, {8, 2, 2,"),
       {},
       table + ": picture 0 has 1 bytes a row, but its header[2] says 2"},
      {"an offset not after the picture before",
       edited(source, "{1, 2, 2,", "{1, 2, 3,"),
       {},
       second + ": picture 1 starts at byte 3, but the pictures before it end at byte 2"},
      {"an offset wrong among entries alike",
       edited(alike_source, "{2, 1, 6,", "{2, 1, 7,"),
       {},
       line_of(alike_source, "{2, 1, 6,") +
           ": picture 3 starts at byte 7, but the pictures before it end at byte 6"},
      {"a count not the table's",
       edited(source, "glyphs_count = 2", "glyphs_count = 3"),
       {},
       count + ": the count is 3, but the table holds 2 pictures"},
      {"a byte too many",
       edited(source, "0x12, 0x34,", "0x12, 0x34, 0,"),
       {},
       last_byte + ": the bytes go on past the 4 that the pictures take"},
      {"a byte too few",
       edited(source, "0x12, 0x34, /* ...#..#...##.#.. */", "0x12,"),
       {},
       std::to_string(std::stoi(last_byte) + 1) +
           ": the bytes end after 3 of the 4 that the pictures take"},
      {"a pixel below the picture",
       edited(pages, "  0x00,\n  0x00,\n  0x00,\n  0x00,\n  0x00,\n  0x02,",
              "  0x00,\n  0x00,\n  0x00,\n  0x00,\n  0x00,\n  0x06,"),
       {},
       line_of(pages, "  0x02,\n  /* 1") + ": byte 7 sets a pixel below the last row of picture 0"},
      {"a pixel below the picture amid drawn lines",
       edited(tall_pages, "0x00, 0x1f, /*", "0x00, 0x3f, /*"),
       {},
       line_of(tall_pages, "0x00, 0x1f, /*") +
           ": byte 19 sets a pixel below the last row of picture 0"},
      {"something after the source",
       source + "int x;\n",
       {},
       after + ": expected the end of the source, found \"int\""},
      {"an empty text", "", {}, "1: expected \"struct\", found the end of the source"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.what);
    std::vector<const char*> args = {"uncarray"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    const converted c = run_converter(args, r.text);
    EXPECT_EQ(c.status, 1);
    // Nothing may be written even when the fault comes at the very end, as with text after a
    // source that is otherwise complete.
    EXPECT_EQ(c.out, "");
    // The whole of standard error is compared, so a second message or a different line number
    // fails too. `says` starts with the number.
    EXPECT_EQ(c.err, "bitmaptext: standard input: line " + r.says + "\n");
  }
}

// A name is made from the last part of the path, with characters that C does not allow turned into
// underscores. The two bytes of the UTF-8 letter give two of them, and a name that would begin
// with a digit gets "pictures_" in front.
TEST(CSource, NamesComeFromTheFileOrTheOption) {
  // The process id keeps test runs that go on at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("c-source-names-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct named {
    const char* file;
    const char* name;
  };
  for (const named& n :
       {named{"font.bin", "font_bin"}, named{"8x16 font.bin", "pictures_8x16_font_bin"},
        named{"\xC3\xBCmlaut", "__mlaut"}}) {
    SCOPED_TRACE(n.file);
    const std::filesystem::path path = folder / n.file;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the converter opens it.
    std::ofstream(path, std::ios::binary) << two_pictures;
    const converted c = run_converter({"carray", path.c_str()}, "");
    EXPECT_EQ(c.status, 0);
    EXPECT_NE(c.out.find(std::string("const unsigned char ") + n.name + "_bytes[] = {"),
              std::string::npos);
  }
  // Reached even when an expectation above fails, since EXPECT does not leave the test.
  std::filesystem::remove_all(folder);
  // Standard input has no file name, so the plain name "pictures" is used. The leading space in
  // the search rules out a longer name that merely ends this way.
  EXPECT_NE(run_converter({"carray"}, two_pictures).out.find(" pictures_bytes[] = {"),
            std::string::npos);
}

// Mistakes in the options give status 2, apart from the status 1 of input that is refused. The
// input here is good, so only the options can be the cause.
TEST(CSource, RefusesBadOptions) {
  struct bad {
    std::vector<const char*> args;
    const char* says;
  };
  const bad cases[] = {
      {{"carray", "--name=8bit"}, "bitmaptext: --name=8bit is not a C identifier\n"},
      {{"carray", "--name="}, "bitmaptext: --name= is not a C identifier\n"},
      {{"carray", "--name=a-b"}, "bitmaptext: --name=a-b is not a C identifier\n"},
      {{"carray", "--layout=page"},
       "bitmaptext: no layout is named \"page\" (rows, rows-lsb, pages or columns)\n"},
      {{"uncarray", "--layout="},
       "bitmaptext: no layout is named \"\" (rows, rows-lsb, pages or columns)\n"},
  };
  for (const bad& b : cases) {
    SCOPED_TRACE(b.says);
    const converted c = run_converter(b.args, two_pictures);
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, b.says);
  }
  // Options of the other verbs, and uncarray's --name, are usage errors.
  for (const std::vector<const char*>& args : {std::vector<const char*>{"uncarray", "--name=x"},
                                               {"carray", "--rest=hex"},
                                               {"show", "--layout=rows"}}) {
    const converted c = run_converter(args, two_pictures);
    EXPECT_EQ(c.status, 2);
    // Only the start is compared, so the usage text that follows can change without breaking this
    // test.
    EXPECT_EQ(c.err.rfind("bitmaptext: usage: ", 0), 0U);
  }
}

}  // namespace
