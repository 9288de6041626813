// SPDX-License-Identifier: MIT
// bitmaptext merge, run in this process on files as git leaves them for a merge driver: the
// result put in place of ours, the diagnostics and exit status, a side that is not wholly
// pictures, files that cannot be read, and the arguments.
#include "frame/merge_driver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/file_converter.hpp"
#include "in_process.hpp"
#include "memory_file.hpp"

namespace {

namespace fs = std::filesystem;

// Builds a packed file with one 32-byte picture per number: a header of 16 bytes, then 16 rows of
// one byte. The number goes into the fourth header word and seeds the rows, so no two of the
// numbers used here give equal pictures. A changed row touches only the first number's picture,
// which is why a test that edits a later glyph joins several calls: glyphs({10, 11, 12}) +
// glyphs({13}, 9, 0x81) changes picture 4 alone.
std::string glyphs(const std::vector<unsigned>& numbers, int changed_row = -1,
                   unsigned changed_to = 0) {
  std::string file;
  for (const unsigned n : numbers) {
    for (const unsigned w : {8U, 16U, 1U, n, 0U, 0U, 0U, 0U}) {
      // Each header word is stored with its high byte first, so 16 becomes 00 10.
      file += {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
    }
    for (int row = 0; row < 16; ++row) {
      const bool changed = n == numbers.front() && row == changed_row;
      // The mask belongs to the computed value only. Row 4 of glyph 10 is 10 + 3 * 4 = 22, or
      // 0x16, unless it is the changed row, which takes changed_to as given.
      file += static_cast<char>(changed ? changed_to : (n + 3 * static_cast<unsigned>(row)) & 0xFF);
    }
  }
  return file;
}

// Gives each test a folder of its own holding the files git would hand to the driver. Tests put
// the sides there, call run, then look at the status, the message, the bytes of ours and the list
// of names left in the folder.
class MergeDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place with the name it chose, so this has to be a writable
    // array and not a pointer to a literal.
    char name[] = "/tmp/bitmaptext-merge-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const char* name) const { return (folder_ / name).string(); }
  void put(const char* name, const std::string& contents) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a merge reads it. An existing file is truncated and rewritten through any link, which
    // keeps its mode.
    std::ofstream(path(name), std::ios::binary) << contents;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with expected bytes
  // that are not empty also proves that the file is there.
  std::string contents(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  struct run_result {
    int status;
    std::string err;
  };
  // Runs "bitmaptext ARGS...", with standard error caught.
  run_result run(std::vector<std::string> args) const {
    // The program name goes in before argv is filled. The insertion moves the strings, and
    // pointers taken earlier could be left dangling.
    args.insert(args.begin(), "bitmaptext");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    reference::memory_file err;
    // Descriptor 2 belongs to the whole test process, so it is saved here and put back as soon as
    // the merge returns. A check placed between the two dup2 calls would have its failure report
    // caught along with the diagnostics.
    const int saved_stderr = ::dup(STDERR_FILENO);
    ::dup2(err.fd(), STDERR_FILENO);
    const int status = bitmaptext::run_file_converter(static_cast<int>(argv.size()), argv.data(),
                                                      STDIN_FILENO, STDOUT_FILENO);
    ::dup2(saved_stderr, STDERR_FILENO);
    ::close(saved_stderr);
    // The memory file is read only after the real standard error is back in place.
    return {status, err.contents()};
  }
  // The files in the folder, by name.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted to be compared with a fixed
    // list. That list is how the tests notice a scratch file left behind. Subfolders are named but
    // not entered.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// Ours changes row 4 of picture 1 and theirs row 9 of picture 4, so no picture is changed by both
// and the result carries both edits. The mode 0640 is set on ours beforehand, to show that the
// replaced file keeps the permissions it had.
TEST_F(MergeDriver, ACleanMergeReplacesOursWithThePackedResult) {
  const std::vector<unsigned> font = {10, 11, 12, 13};
  put("base", glyphs(font));
  put("ours", glyphs({10}, 4, 0xFF) + glyphs({11, 12, 13}));
  put("theirs", glyphs({10, 11, 12}) + glyphs({13}, 9, 0x81));
  ::chmod(path("ours").c_str(), 0640);
  const run_result merged = run({"merge", path("base"), path("ours"), path("theirs"), "font.bin"});
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(merged.err, "");
  // Compared inside EXPECT_TRUE, so that a failure does not print the packed bytes.
  EXPECT_TRUE(contents("ours") == glyphs({10}, 4, 0xFF) + glyphs({11, 12}) + glyphs({13}, 9, 0x81));
  struct stat status;
  ASSERT_EQ(::stat(path("ours").c_str(), &status), 0);
  // The mask drops the file type from st_mode and leaves the permission bits, with set-user-ID,
  // set-group-ID and sticky.
  EXPECT_EQ(status.st_mode & 07777, 0640U);
  EXPECT_EQ(files(), (std::vector<std::string>{"base", "ours", "theirs"}));
}

TEST_F(MergeDriver, AConflictNamesItsPictureAndLeavesTheTextWithMarkers) {
  const std::vector<unsigned> font = {10, 11, 12, 13};
  put("base", glyphs(font));
  put("ours", glyphs({10, 11}) + glyphs({12}, 4, 0xFF) + glyphs({13}));
  put("theirs", glyphs({10, 11}) + glyphs({12}, 4, 0x0F) + glyphs({13}));
  for (const bool named : {true, false}) {
    // The round before left text with markers in ours, so the packed side has to be put back.
    put("ours", glyphs({10, 11}) + glyphs({12}, 4, 0xFF) + glyphs({13}));
    std::vector<std::string> args = {"merge", path("base"), path("ours"), path("theirs")};
    // A name that starts with a dash and holds a space must still be taken as NAME, because it
    // comes after the files.
    if (named) args.push_back("-a font.bin");
    const run_result merged = run(args);
    EXPECT_EQ(merged.status, 1);
    // Without NAME the message falls back to the path of ours, while the marker labels have no
    // suffix at all.
    const std::string name = named ? "-a font.bin" : path("ours");
    EXPECT_EQ(merged.err,
              "bitmaptext: " + name + ": picture 3 (line 40) has conflicting changes\n");
    const std::string text = contents("ours");
    const std::string label = named ? ":-a font.bin" : "";
    const std::string conflict =
        "<<<<<<< ours" + label + "\n########\n=======\n....####\n>>>>>>> theirs" + label + "\n";
    // The search includes the newline before the marker, so it matches only at the start of a
    // line, and the 1 steps over that newline. If no marker is found, npos + 1 wraps to 0 and the
    // comparison fails on the start of the text.
    EXPECT_EQ(text.substr(text.find("\n<<<<<<<") + 1, conflict.size()), conflict);
    EXPECT_EQ(files(), (std::vector<std::string>{"base", "ours", "theirs"}));
  }
}

// Three BDF fonts are merged glyph by glyph: changes to different glyphs, and a glyph's own
// line beside a pixel of it, merge to the font with both; the same row changed differently
// keeps ours and names the glyph.
TEST_F(MergeDriver, FontsOfOneKindMergeGlyphByGlyph) {
  // Builds a font of two glyphs, 5 by 2 pixels, where only the last row of each glyph, the
  // encoding of B and the end of the FONT line vary. The base below is bdf("00", "66", "88"), so
  // any other argument is a change by that side.
  const auto bdf = [](const char* a_row, const char* b_encoding, const char* b_row,
                      const char* name = "small") {
    return std::string("STARTFONT 2.1\nFONT -x-") + name +
           "\nSIZE 3 75 75\nFONTBOUNDINGBOX 5 2 0 0\n"
           "CHARS 2\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 5 0\n"
           "BBX 5 2 0 0\nBITMAP\n7C\n" +
           a_row + "\nENDCHAR\nSTARTCHAR B\nENCODING " + b_encoding +
           "\nSWIDTH 500 0\nDWIDTH 5 0\nBBX 5 2 0 0\nBITMAP\nF0\n" + b_row + "\nENDCHAR\nENDFONT\n";
  };
  // The font's text, as show writes it, with `font` for its FONT line and `a_row` for the
  // last row of glyph A.
  const auto text = [](const char* font, const char* a_row) {
    // Only the FONT line and the last row of A can vary here. B is fixed at encoding 66 and row
    // 88, shown as #...#..., so the cases that end in conflict must leave B alone.
    return std::string("BDF hex upper\nSTARTFONT 2.1\n") + font +
           "SIZE 3 75 75\nFONTBOUNDINGBOX 5 2 0 0\nCHARS 2\nSTARTCHAR A\nENCODING 65\n"
           "SWIDTH 500 0\nDWIDTH 5 0\nBBX 5 2 0 0\nBITMAP\n5 2 1 0 0 0 0 0\n.#####..\n" +
           a_row +
           "ENDCHAR\nSTARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 5 0\nBBX 5 2 0 0\n"
           "BITMAP\n5 2 1 0 0 0 0 0\n####....\n#...#...\nENDCHAR\nENDFONT\n";
  };
  // An empty err stands for a clean merge: status 0 and a result in BDF form. Otherwise status 1
  // is expected and the result is the font's text with markers.
  struct font_case {
    const char* what;
    std::string ours, theirs, result;
    const char* err;
    const char* style = "merge";
  };
  const font_case cases[] = {
      {"different glyphs", bdf("A8", "66", "88"), bdf("00", "66", "F8"), bdf("A8", "66", "F8"), ""},
      {"a code and a pixel", bdf("00", "66", "F8"), bdf("00", "98", "88"), bdf("00", "98", "F8"),
       ""},
      {"the font's own lines on one side", bdf("00", "66", "F8"), bdf("00", "66", "88", "one"),
       bdf("00", "66", "F8", "one"), ""},
      // Conflicts leave the font's text, the markers around the lines in conflict alone.
      {"one row differently", bdf("A8", "66", "88"), bdf("50", "66", "88"),
       text("FONT -x-small\n",
            "<<<<<<< ours:f.bdf\n#.#.#...\n=======\n.#.#....\n>>>>>>> theirs:f.bdf\n"),
       "bitmaptext: f.bdf: glyph 1 (line 15, STARTCHAR A) has conflicting changes\n"},
      {"the font's own lines differently", bdf("00", "66", "88", "one"),
       bdf("00", "66", "88", "two"),
       text("<<<<<<< ours:f.bdf\nFONT -x-one\n=======\nFONT -x-two\n>>>>>>> theirs:f.bdf\n",
            "........\n"),
       "bitmaptext: f.bdf: the font's own lines (line 3) have conflicting changes\n"},
      {"both, in the diff3 style", bdf("A8", "66", "88", "one"), bdf("50", "66", "88", "two"),
       text("<<<<<<< ours:f.bdf\nFONT -x-one\n||||||| base:f.bdf\nFONT -x-small\n=======\n"
            "FONT -x-two\n>>>>>>> theirs:f.bdf\n",
            "<<<<<<< ours:f.bdf\n#.#.#...\n||||||| base:f.bdf\n........\n=======\n.#.#....\n"
            ">>>>>>> theirs:f.bdf\n"),
       "bitmaptext: f.bdf: the font's own lines (line 3) have conflicting changes\n"
       "bitmaptext: f.bdf: glyph 1 (line 21, STARTCHAR A) has conflicting changes\n",
       "diff3"},
  };
  for (const font_case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three sides are written for each case, because the merge before has replaced ours with
    // its result.
    put("base", bdf("00", "66", "88"));
    put("ours", c.ours);
    put("theirs", c.theirs);
    const run_result merged = run({"merge", "--conflict-style=" + std::string(c.style),
                                   path("base"), path("ours"), path("theirs"), "f.bdf"});
    EXPECT_EQ(merged.status, *c.err == 0 ? 0 : 1);
    EXPECT_EQ(merged.err, c.err);
    EXPECT_EQ(contents("ours"), c.result);
    EXPECT_EQ(files(), (std::vector<std::string>{"base", "ours", "theirs"}));
  }
  {
    // A glyph whose own lines both sides changed differently, before its picture and in its
    // ENDCHAR line: each is a conflict of its own, around the rows that both keep.
    SCOPED_TRACE("a glyph's own lines on both sides of its picture");
    // One glyph whose rows 7C, 88 and 70 are the same on all sides, so that only the ENCODING line
    // before the picture and the ENDCHAR line after it can differ.
    const auto glyph = [](const char* encoding, const char* end) {
      return std::string("STARTFONT 2.1\nCHARS 1\nSTARTCHAR A\nENCODING ") + encoding +
             "\nBBX 5 3 0 0\nBITMAP\n7C\n88\n70\n" + end + "\nENDFONT\n";
    };
    put("base", glyph("65", "ENDCHAR"));
    put("ours", glyph("66", "ENDCHAR"));
    // Ours has the same ENDCHAR line as the base and only theirs differs there, yet the expected
    // text sets markers around that line as well as around ENCODING. The message is still a single
    // one for the glyph, with the line of the first marker.
    put("theirs", glyph("67", "ENDCHAR x"));
    const run_result merged = run({"merge", path("base"), path("ours"), path("theirs"), "f.bdf"});
    EXPECT_EQ(merged.status, 1);
    EXPECT_EQ(merged.err,
              "bitmaptext: f.bdf: glyph 1 (line 5, STARTCHAR A) has conflicting changes\n");
    EXPECT_EQ(contents("ours"),
              "BDF hex upper\nSTARTFONT 2.1\nCHARS 1\nSTARTCHAR A\n<<<<<<< ours:f.bdf\n"
              "ENCODING 66\n=======\nENCODING 67\n>>>>>>> theirs:f.bdf\nBBX 5 3 0 0\nBITMAP\n"
              "5 3 1 0 0 0 0 0\n.#####..\n#...#...\n.###....\n<<<<<<< ours:f.bdf\nENDCHAR\n"
              "=======\nENDCHAR x\n>>>>>>> theirs:f.bdf\nENDFONT\n");
  }
  {
    // Glyphs that both sides added at one place stay whole on each side, as pictures do.
    SCOPED_TRACE("a glyph added differently on both sides");
    // Makes one glyph per letter and counts them in CHARS. B has E0 as its first row, C has A0 and
    // any other letter 40, so "ABA" and "ACA" add different glyphs between the same two
    // neighbours.
    const auto font = [](const std::string& glyphs) {
      std::string lines = "STARTFONT 2.1\nCHARS " + std::to_string(glyphs.size()) + '\n';
      for (const char g : glyphs) {
        lines += std::string("STARTCHAR ") + g + "\nBBX 3 2 0 0\nBITMAP\n" +
                 (g == 'B'   ? "E0"
                  : g == 'C' ? "A0"
                             : "40") +
                 "\n40\nENDCHAR\n";
      }
      return lines + "ENDFONT\n";
    };
    put("base", font("AA"));
    put("ours", font("ABA"));
    put("theirs", font("ACA"));
    const run_result merged = run({"merge", path("base"), path("ours"), path("theirs"), "f.bdf"});
    EXPECT_EQ(merged.err,
              "bitmaptext: f.bdf: glyph 2 (line 11, STARTCHAR B) has conflicting changes\n");
    const std::string a = "BBX 3 2 0 0\nBITMAP\n3 2 1 0 0 0 0 0\n.#......\n.#......\nENDCHAR\n";
    EXPECT_EQ(contents("ours"),
              "BDF hex upper\nSTARTFONT 2.1\nCHARS 3\nSTARTCHAR A\n" + a +
                  "<<<<<<< ours:f.bdf\nSTARTCHAR B\nBBX 3 2 0 0\nBITMAP\n3 2 1 0 0 0 0 0\n"
                  "###.....\n.#......\nENDCHAR\n=======\nSTARTCHAR C\nBBX 3 2 0 0\nBITMAP\n"
                  "3 2 1 0 0 0 0 0\n#.#.....\n.#......\nENDCHAR\n>>>>>>> theirs:f.bdf\n"
                  "STARTCHAR A\n" +
                  a + "ENDFONT\n");
  }
  {
    // A glyph merged row by row beside a conflict ends where the header line it takes says:
    // theirs took its last row away, ours changed another.
    SCOPED_TRACE("a glyph's rows merged, its height from one side, beside a conflict");
    // The height in the BBX line is derived from the rows: each is two hex digits and a newline,
    // so the 12 characters of the base give 4 and the 9 of theirs give 3.
    const auto font = [](const char* a_rows, const char* b_row) {
      return "STARTFONT 2.1\nCHARS 2\nSTARTCHAR A\nBBX 3 " +
             std::to_string(std::strlen(a_rows) / 3) + " 0 0\nBITMAP\n" + a_rows +
             "ENDCHAR\nSTARTCHAR B\nBBX 3 1 0 0\nBITMAP\n" + b_row + "\nENDCHAR\nENDFONT\n";
    };
    put("base", font("40\n80\n20\nA0\n", "00"));
    put("ours", font("40\nE0\n20\nA0\n", "20"));
    // For glyph A, ours turns the second row from 80 to E0 and theirs drops the fourth, which also
    // changes its BBX line. The merged glyph has the rows 40, E0 and 20 under a height of 3. Glyph
    // B, 20 against 80, supplies the conflict that makes the result text.
    put("theirs", font("40\n80\n20\n", "80"));
    const run_result merged = run({"merge", path("base"), path("ours"), path("theirs"), "f.bdf"});
    EXPECT_EQ(merged.err,
              "bitmaptext: f.bdf: glyph 2 (line 16, STARTCHAR B) has conflicting changes\n");
    EXPECT_EQ(contents("ours"),
              "BDF hex upper\nSTARTFONT 2.1\nCHARS 2\nSTARTCHAR A\nBBX 3 3 0 0\nBITMAP\n"
              "3 3 1 0 0 0 0 0\n.#......\n###.....\n..#.....\nENDCHAR\nSTARTCHAR B\n"
              "BBX 3 1 0 0\nBITMAP\n3 1 1 0 0 0 0 0\n<<<<<<< ours:f.bdf\n..#.....\n=======\n"
              "#.......\n>>>>>>> theirs:f.bdf\nENDCHAR\nENDFONT\n");
  }
  // A merge whose write fails part-way, clean or not, is said, and leaves ours and no
  // scratch file.
  for (const font_case* c : {&cases[0], &cases[3]}) {
    SCOPED_TRACE(c->what);
    put("ours", c->ours);
    put("theirs", c->theirs);
    bitmaptext::frame_options failing;
    // Output fails with ENOSPC after 40 bytes, which is less than either result needs, so the
    // failure comes in the middle of the write.
    failing.conversion = reference::failing_output({}, 40, ENOSPC);
    // The paths are held in named strings because run_merge is given bare pointers into them. It
    // is called directly here, as the fixture's run has no way to pass options.
    const std::string base = path("base"), ours = path("ours"), theirs = path("theirs");
    const bitmaptext::merge_run run = bitmaptext::run_merge(
        {base.c_str(), ours.c_str(), theirs.c_str()}, {"ours", "theirs"}, failing);
    EXPECT_EQ(run.what, bitmaptext::merge_run::trouble::cannot_write);
    EXPECT_EQ(run.error, ENOSPC);
    // Ours still has its old bytes although part of a result had been written, so the output
    // cannot have gone straight into ours.
    EXPECT_EQ(contents("ours"), c->ours);
    EXPECT_EQ(files(), (std::vector<std::string>{"base", "ours", "theirs"}));
  }
}

// A font is not merged as pictures, which would merge its bytes wrongly, nor beside anything
// but fonts of its kind: ours stays.
TEST_F(MergeDriver, ASideThatIsAFontKeepsOurBytes) {
  const std::string pictures = glyphs({10, 11});
  // A PSF1 font: two magic bytes, mode 0, which means 256 glyphs, and a glyph size of one byte.
  // The length is given because the literal holds a zero byte, where a plain C string would end.
  const std::string psf1 = std::string("\x36\x04\x00\x01", 4) + std::string(256, '\x5a');
  // The first half of a PSF2 header: magic, version 0, header size 32 and flags 0, each a 32-bit
  // number with its low byte first.
  std::string psf2("\x72\xb5\x4a\x86\0\0\0\0\x20\0\0\0\0\0\0\0", 16);
  // The second half of the header: one glyph, one byte per glyph, height 1 and width 8. The single
  // byte 0x81 after it is the whole bitmap.
  for (const char field : {'\x01', '\x01', '\x01', '\x08'})
    psf2 += std::string(1, field) + '\0' + '\0' + '\0';
  psf2 += '\x81';
  const std::string bdf =
      "STARTFONT 2.1\nFONT -x-small\nSIZE 3 75 75\nFONTBOUNDINGBOX 5 3 0 0\nCHARS 1\n"
      "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 5 0\nBBX 5 3 0 0\nBITMAP\n7c\na8\n00\n"
      "ENDCHAR\nENDFONT\n";
  struct font_case {
    std::string base, ours, theirs;
    const char* why;
  };
  // The reason names two sides that disagree. Ours and theirs are compared in every case but the
  // third, where both are pictures and the base is the odd one out.
  const font_case cases[] = {
      {pictures, psf2, pictures, "ours is a PSF2 font and theirs is not a font"},
      {pictures, pictures, bdf, "theirs is a BDF font and ours is not a font"},
      {psf1, pictures, pictures, "the base is a PSF1 font and ours is not a font"},
      {psf1, psf1, bdf, "ours is a PSF1 font and theirs is a BDF font"},
      {psf2, psf2, psf1, "ours is a PSF2 font and theirs is a PSF1 font"},
  };
  for (const font_case& c : cases) {
    SCOPED_TRACE(c.why);
    put("base", c.base);
    put("ours", c.ours);
    put("theirs", c.theirs);
    const run_result merged = run({"merge", path("base"), path("ours"), path("theirs"), "f.psf"});
    // Status 1, as for a conflict: the files could be read but were not merged. Files that cannot
    // be read or written give 2.
    EXPECT_EQ(merged.status, 1);
    EXPECT_EQ(merged.err,
              std::string("bitmaptext: f.psf: not merged, our bytes kept: ") + c.why + "\n");
    EXPECT_TRUE(contents("ours") == c.ours);
    EXPECT_EQ(files(), (std::vector<std::string>{"base", "ours", "theirs"}));
  }
}

// The reason says which side stops being pictures and at which byte. Pictures here are 32 bytes,
// so "GIF" after two of them starts at byte 64 with 3 of the 16 header bytes. A file cut to 52
// bytes has 20 left for picture 2, which starts at byte 32.
TEST_F(MergeDriver, ASideThatIsNotWhollyPicturesKeepsOurBytes) {
  const std::string font = glyphs({10, 11});
  struct not_pictures {
    const char* side;
    std::string base, ours, theirs;
    const char* why;
  };
  const not_pictures cases[] = {
      {"ours", font, font + "GIF", glyphs({10}, 1, 1) + glyphs({11}),
       "ours is not a picture from byte 64: picture 3 is cut short inside its header (3 of 16 "
       "bytes)"},
      {"theirs", font, glyphs({10}, 1, 1) + glyphs({11}), font.substr(0, 52),
       "theirs is not a picture from byte 32: picture 2 announces 32 bytes, 20 remain"},
      {"the base", "not a picture", glyphs({10}, 1, 1) + glyphs({11}), glyphs({11}),
       "the base is not a picture from byte 0: picture 1 is cut short inside its header (13 of "
       "16 bytes)"},
  };
  for (const not_pictures& c : cases) {
    SCOPED_TRACE(c.side);
    put("base", c.base);
    put("ours", c.ours);
    put("theirs", c.theirs);
    const run_result merged = run({"merge", path("base"), path("ours"), path("theirs"), "f.bin"});
    EXPECT_EQ(merged.status, 1);
    EXPECT_EQ(merged.err,
              std::string("bitmaptext: f.bin: not merged, our bytes kept: ") + c.why + "\n");
    EXPECT_TRUE(contents("ours") == c.ours);
    EXPECT_EQ(files(), (std::vector<std::string>{"base", "ours", "theirs"}));
  }
}

// Base and ours hold the same font, and theirs is the base wherever a merge goes through. Ours
// must therefore equal that font after every case, whether the arguments were refused or the merge
// succeeded.
TEST_F(MergeDriver, TroubleAndArguments) {
  const std::string font = glyphs({10, 11});
  put("base", font);
  put("ours", font);
  const std::string usage =
      "bitmaptext: usage: bitmaptext show [--rest=hex] [FILE], bitmaptext pack [--strict] [FILE], "
      "bitmaptext carray [--layout=NAME] [--name=IDENT] [--header] [--attribute=WORDS] "
      "[--include=HEADER] [--width=N] [FILE], "
      "bitmaptext uncarray [--layout=NAME] [FILE], bitmaptext clean [FILE], "
      "or bitmaptext merge [--conflict-style=STYLE] [--marker-size=N] BASE OURS THEIRS [NAME]\n";
  struct arguments {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Three files are required and a fourth argument is the name; fewer or more give the usage. In
  // the "--" case the first one ends the options and the last one is taken as the name.
  const arguments cases[] = {
      {{"merge"}, 2, usage},
      {{"merge", path("base"), path("ours")}, 2, usage},
      {{"merge", path("base"), path("ours"), path("base"), "f.bin", "more"}, 2, usage},
      {{"merge", path("base"), path("ours"), path("missing")},
       2,
       "bitmaptext: " + path("missing") + ": No such file or directory\n"},
      {{"merge", path("base"), folder_.string(), path("base")},
       2,
       "bitmaptext: " + folder_.string() + ": Is a directory\n"},
      {{"merge", "--", path("base"), path("ours"), path("base"), "--"}, 0, ""},
      // The options come before the files; an empty style is git's default, as the recipe
      // gives it where merge.conflictStyle is not set.
      {{"merge", "--conflict-style=", "--marker-size=9", path("base"), path("ours"), path("base")},
       0,
       ""},
      {{"merge", "--conflict-style=diff2", path("base"), path("ours"), path("base")},
       2,
       "bitmaptext: --conflict-style=diff2 is not merge, diff3 or zdiff3\n"},
      {{"merge", "--marker-size=0", path("base"), path("ours"), path("base")},
       2,
       "bitmaptext: --marker-size=0 is not a number from 1 to 1000\n"},
      {{"merge", "--marker-size=7x", path("base"), path("ours"), path("base")},
       2,
       "bitmaptext: --marker-size=7x is not a number from 1 to 1000\n"},
      // After the first file, all are files, as git gives them.
      {{"merge", path("base"), "--marker-size=7", path("ours")},
       2,
       "bitmaptext: --marker-size=7: No such file or directory\n"},
  };
  for (const arguments& c : cases) {
    SCOPED_TRACE(c.args.size());
    const run_result merged = run(c.args);
    EXPECT_EQ(merged.status, c.status);
    EXPECT_EQ(merged.err, c.err);
    EXPECT_TRUE(contents("ours") == font);
  }
  // A folder where the result cannot be written leaves ours as it is.
  if (::geteuid() != 0) {
    ::chmod(folder_.c_str(), 0500);
    // Ours itself can still be written, but its folder cannot take new entries, and that alone
    // makes the merge fail. The check is left out for root, whom permission bits do not stop. The
    // mode is set back straight afterwards, as TearDown could not empty the folder otherwise.
    const run_result merged = run({"merge", path("base"), path("ours"), path("base")});
    ::chmod(folder_.c_str(), 0700);
    EXPECT_EQ(merged.status, 2);
    EXPECT_EQ(merged.err, "bitmaptext: cannot write " + path("ours") + ": Permission denied\n");
    EXPECT_TRUE(contents("ours") == font);
  }
}

// Ours leads through two links to fonts/font.bin. The merged bytes and the mode 0604 must end up
// on that file, with both links still pointing where they did. Putting a new file in place of the
// path as given would turn ours into a regular file.
TEST_F(MergeDriver, OursThatIsALinkStaysALinkAndItsFileGetsTheResult) {
  put("base", glyphs({10, 11}));
  put("theirs", glyphs({10}) + glyphs({11}, 2, 0x42));
  fs::create_directory(folder_ / "fonts");
  put("fonts/font.bin", glyphs({10}, 5, 0x18) + glyphs({11}));
  ::chmod(path("fonts/font.bin").c_str(), 0604);
  // A link to a link, each relative to its own folder.
  fs::create_symlink("fonts/font.bin", folder_ / "link");
  // A link's target is resolved from the folder the link is in and not from the working directory,
  // so a merge that follows these has to do the same.
  fs::create_symlink("link", folder_ / "ours");
  const run_result merged = run({"merge", path("base"), path("ours"), path("theirs"), "f.bin"});
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(merged.err, "");
  EXPECT_TRUE(fs::is_symlink(folder_ / "ours"));
  EXPECT_EQ(fs::read_symlink(folder_ / "ours"), "link");
  EXPECT_EQ(fs::read_symlink(folder_ / "link"), "fonts/font.bin");
  EXPECT_TRUE(contents("fonts/font.bin") == glyphs({10}, 5, 0x18) + glyphs({11}, 2, 0x42));
  struct stat status;
  ASSERT_EQ(::stat(path("fonts/font.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604U);
  EXPECT_EQ(files(), (std::vector<std::string>{"base", "fonts", "link", "ours", "theirs"}));
  EXPECT_EQ(fs::directory_iterator(folder_ / "fonts")->path().filename(), "font.bin");

  // A link that leads nowhere is a file that cannot be read.
  fs::remove(folder_ / "fonts/font.bin");
  // The link is still there but its target is gone. That is trouble with status 2, reported under
  // the path of the link, and the link is not replaced by a new file.
  const run_result dangling = run({"merge", path("base"), path("ours"), path("theirs")});
  EXPECT_EQ(dangling.status, 2);
  EXPECT_EQ(dangling.err, "bitmaptext: " + path("ours") + ": No such file or directory\n");
  EXPECT_TRUE(fs::is_symlink(folder_ / "ours"));
}

TEST_F(MergeDriver, OursThatIsAFifoIsRefusedNotOpenedAndNotReplaced) {
  put("base", glyphs({10, 11}));
  put("theirs", glyphs({10}) + glyphs({11}, 2, 0x42));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", folder_ / "link");
  // Opened, the FIFO would wait for a writer that never comes.
  for (const char* ours : {"fifo", "link"}) {
    // The FIFO is tried directly and through a link, so the type that counts is that of the file
    // at the end of the links. The message names the path as it was given.
    SCOPED_TRACE(ours);
    const run_result merged = run({"merge", path("base"), path(ours), path("theirs"), "f.bin"});
    EXPECT_EQ(merged.status, 2);
    EXPECT_EQ(merged.err, "bitmaptext: " + path(ours) +
                              ": not a regular file, which the merge would replace\n");
    EXPECT_TRUE(fs::is_fifo(folder_ / "fifo"));
    EXPECT_EQ(files(), (std::vector<std::string>{"base", "fifo", "link", "theirs"}));
  }
}

// A merge that put its result here would swap the device node for a regular file. The number and
// type of the node are compared afterwards to show it is the same device.
TEST_F(MergeDriver, OursThatIsADeviceIsRefusedAndNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node takes root";
  put("base", glyphs({10, 11}));
  put("theirs", glyphs({10}) + glyphs({11}, 2, 0x42));
  // A node of its own, in the test's folder, for the device that /dev/null is.
  struct stat null;
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  // The test runs as root, so a node in the scratch folder keeps a failure from replacing the
  // machine's own /dev/null.
  ASSERT_EQ(::mknod(path("device").c_str(), S_IFCHR | 0666, null.st_rdev), 0);
  const run_result merged = run({"merge", path("base"), path("device"), path("theirs")});
  EXPECT_EQ(merged.status, 2);
  EXPECT_EQ(merged.err, "bitmaptext: " + path("device") +
                            ": not a regular file, which the merge would replace\n");
  struct stat status;
  // lstat looks at the entry itself, so a link left in place of the node would not pass for the
  // device.
  ASSERT_EQ(::lstat(path("device").c_str(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_EQ(status.st_rdev, null.st_rdev);
  EXPECT_EQ(files(), (std::vector<std::string>{"base", "device", "theirs"}));
}

// git's clean filter, which stores a conflict resolved by hand as the packed font: a text of
// pictures packed, and anything else as it is; and git's textconv, which shows a text of
// pictures as it is.
TEST(GitFilters, CleanPacksATextOfPicturesAndKeepsAnythingElse) {
  const std::string font = glyphs({10, 11, 12});
  const std::string text = reference::run_file_converter({"show"}, font).out;
  const std::string conflict =
      "8 1 1 0 0 0 0 0\n<<<<<<< ours\n#.......\n=======\n.#......\n"
      ">>>>>>> theirs\n";
  // Empty lines stand for full rows: these 21 characters of text pack to 16 + 4 * 8 = 48 bytes.
  const std::string wide = "64 4 8 0 0 0 0 0\n\n\n\n\n";
  // One such picture packs to 16 + 65535 * 65 = 4259791 bytes from about 64 KB of text, and two of
  // them come to more than 8 MB.
  const std::string picture = "520 65535 65 0 0 0 0 0\n" + std::string(65535, '\n');
  const std::string wider = picture + picture;
  struct clean_case {
    const char* name;
    std::string in, out;
  };
  // Input that cannot be packed is no error for the filter: it comes out byte for byte with status
  // 0, even where only the last header is broken. For the two texts that grow, the expected bytes
  // are those of pack on the same input.
  const clean_case cases[] = {
      {"packed pictures", font, font},
      {"their text", text, font},
      {"a text with conflict markers", conflict, conflict},
      {"a text that does not pack", text + "8 1 1\n", text + "8 1 1\n"},
      {"other bytes", std::string("GIF89a\0\1", 8), std::string("GIF89a\0\1", 8)},
      {"nothing", "", ""},
      // Short rows of wide pictures pack to more than their text, past what is held too.
      {"a text that packs to more bytes", wide, reference::run_file_converter({"pack"}, wide).out},
      {"a text that packs past what is held", wider,
       reference::run_file_converter({"pack"}, wider).out},
  };
  for (const clean_case& c : cases) {
    SCOPED_TRACE(c.name);
    const reference::converted cleaned = reference::run_file_converter({"clean"}, c.in);
    EXPECT_EQ(cleaned.status, 0);
    EXPECT_EQ(cleaned.err, "");
    EXPECT_TRUE(cleaned.out == c.out);
    // A write that fails part-way is said, and fails.
    for (const std::size_t after : {std::size_t{4}, c.out.size() / 2}) {
      // An output no longer than the failure point would be written whole and never meet the
      // failure. This also skips the empty case.
      if (c.out.size() <= after) continue;
      bitmaptext::frame_options failing;
      failing.conversion = reference::failing_output({}, after, ENOSPC);
      const reference::converted cut = reference::run_file_converter({"clean"}, c.in, failing);
      EXPECT_EQ(cut.status, 2);
      // Only the start of the message and the system's reason are checked, so the words between
      // them are left open.
      EXPECT_EQ(cut.err.rfind("bitmaptext: ", 0), 0U) << cut.err;
      EXPECT_NE(cut.err.find("No space left on device"), std::string::npos) << cut.err;
    }
  }
  // The textconv: a text of pictures, markers and all, is shown as it is.
  for (const std::string& shown : {text, conflict}) {
    // The input is already text and not packed pictures, but --rest=hex must not turn it into a
    // hex dump.
    const reference::converted run = reference::run_file_converter({"show", "--rest=hex"}, shown);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, shown);
  }
}

}  // namespace
