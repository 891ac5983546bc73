// Reading BDF fonts, drawing glyphs and outline fonts.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bdf-font-internal.h"
#include "graphics.h"
#include "testing/font-fixtures.h"
#include "testing/recording-canvas.h"
#include "testing/temp-dir.h"

namespace rgb_matrix {
namespace {

using testing_support::BdfFont;
using testing_support::BdfGlyph;
using testing_support::ParseText;
using testing_support::PixelCall;
using testing_support::RecordingCanvas;

using internal::FontGlyphs;
using internal::ScanKeywordNumbers;
using Picture = std::vector<std::string>;

// The two colours differ in red and green, so PositionsOf can tell a glyph's pixels from its
// background.
const Color kWhite(255, 255, 255);
const Color kBlue(0, 0, 255);

// The hand parser against the C library's sscanf on the same line.
TEST(ScanKeywordNumbers, AcceptsWhatSscanfAccepts) {
  struct Case {
    std::string line;
    const char *keyword;
    bool is_unsigned;
    // How many numbers the parser is asked for. The signed sscanf format asks for four whatever
    // the count, so a DWIDTH line with three good numbers would make the two disagree (3 against
    // 2).
    int count;
  };
  // The two lines with a NUL inside are built with an explicit length of 12, because a plain
  // literal would end at the NUL. sscanf stops there, and the parser, which is given the whole
  // range, must stop there too: one number for the first line, none for the second.
  const Case cases[] = {
      {"DWIDTH 6 0\n", "DWIDTH", false, 2},
      {"DWIDTH6 0\n", "DWIDTH", false, 2},
      {"DWIDTH   6    0\n", "DWIDTH", false, 2},
      {"DWIDTH\t6\t0\r\n", "DWIDTH", false, 2},
      {"DWIDTH\v6\f-0\n", "DWIDTH", false, 2},
      {"DWIDTH 6\n", "DWIDTH", false, 2},
      {"DWIDTH\n", "DWIDTH", false, 2},
      {"DWIDTH", "DWIDTH", false, 2},
      {"DWIDTH +6 -3 junk\n", "DWIDTH", false, 2},
      {"DWIDTH - 6 0\n", "DWIDTH", false, 2},
      {"DWIDTH 6 x\n", "DWIDTH", false, 2},
      {"DWIDTH 0x10 3\n", "DWIDTH", false, 2},
      {"DWIDTH 6-3\n", "DWIDTH", false, 2},
      {" DWIDTH 6 0\n", "DWIDTH", false, 2},
      {"dwidth 6 0\n", "DWIDTH", false, 2},
      {"DWIDTHS 6 0\n", "DWIDTH", false, 2},
      {"DWIDT", "DWIDTH", false, 2},
      {std::string("DWIDTH 6\0 7\n", 12), "DWIDTH", false, 2},
      {std::string("DWI\0DTH 6 7\n", 12), "DWIDTH", false, 2},
      {"DWIDTH 2147483647 -2147483648\n", "DWIDTH", false, 2},
      {"DWIDTH 2147483648 4294967297\n", "DWIDTH", false, 2},
      {"DWIDTH 99999999999999999999 -99999999999999999999\n", "DWIDTH", false,
       2},
      {"DWIDTH 9223372036854775807 -9223372036854775808\n", "DWIDTH", false, 2},
      {"DWIDTH 0009 -0000000000000000000000000007\n", "DWIDTH", false, 2},
      {"ENCODING 65\n", "ENCODING", true, 1},
      {"ENCODING -1\n", "ENCODING", true, 1},
      {"ENCODING -2\n", "ENCODING", true, 1},
      {"ENCODING +181\n", "ENCODING", true, 1},
      {"ENCODING65\n", "ENCODING", true, 1},
      {"ENCODING 4294967295\n", "ENCODING", true, 1},
      {"ENCODING 4294967296\n", "ENCODING", true, 1},
      {"ENCODING -4294967295\n", "ENCODING", true, 1},
      {"ENCODING 18446744073709551615\n", "ENCODING", true, 1},
      {"ENCODING 18446744073709551616\n", "ENCODING", true, 1},
      {"ENCODING -18446744073709551615\n", "ENCODING", true, 1},
      {"ENCODING -99999999999999999999\n", "ENCODING", true, 1},
      {"ENCODING -\n", "ENCODING", true, 1},
      {"ENCODING 65d\n", "ENCODING", true, 1},
      {"FONTBOUNDINGBOX 6 9 0 -2\n", "FONTBOUNDINGBOX", false, 4},
      {"FONTBOUNDINGBOX 6 9 0\n", "FONTBOUNDINGBOX", false, 4},
      {"FONTBOUNDINGBOX6 9 0 -2 extra\n", "FONTBOUNDINGBOX", false, 4},
      {"BBX 6 9 0 -2", "BBX", false, 4},
      {"BBX  6  9  0  -2  \n", "BBX", false, 4},
      {"BBX 6 9 0 --2\n", "BBX", false, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    int32_t expected[4] = {0, 0, 0, 0};
    // In " %ud" the conversion is %u and the d is a literal after it. Whether the d matches does
    // not change sscanf's result, so "65\n" and "65d\n" both count as one number.
    const std::string format =
        std::string(c.keyword) + (c.is_unsigned ? " %ud" : " %d %d %d %d");
    const int sscanf_result =
        sscanf(c.line.c_str(), format.c_str(), &expected[0], &expected[1],
               &expected[2], &expected[3]);
    int32_t values[4] = {0, 0, 0, 0};
    // The parser gets a begin and an end pointer, not a terminated string, so a line without "\n"
    // such as "BBX 6 9 0 -2" must end at the range's end.
    const int converted =
        ScanKeywordNumbers(c.line.data(), c.line.data() + c.line.size(),
                           c.keyword, c.is_unsigned, c.count, values);
    // sscanf returns EOF (-1) when the text runs out before the first number, as for "DWIDTH\n".
    // The parser reports 0 there, so negative results are raised to 0.
    ASSERT_EQ(std::max(sscanf_result, 0), converted);
    // Values past the converted count are not compared, so what the parser leaves in them is not
    // fixed by this test.
    for (int i = 0; i < converted; ++i) EXPECT_EQ(expected[i], values[i]) << i;
  }
}

// One glyph, as the font stores it.
struct GlyphFacts {
  uint32_t codepoint;
  // The first two are the numbers of DWIDTH, the other four those of BBX, in the order of the
  // file.
  int device_width, device_height, width, height, x_offset, y_offset;
  std::vector<std::string> rows;  // Columns 0..7 of each row, '#' set.
};

// Flattens the stored glyphs into plain values that gtest can compare and print. The order is that
// of iterating FontGlyphs, and ExpectGlyphs relies on it.
std::vector<GlyphFacts> Facts(const Font &font) {
  std::vector<GlyphFacts> result;
  for (const auto &entry : FontGlyphs(font)) {
    const Font::Glyph &g = *entry.second;
    GlyphFacts f{entry.first, g.device_width, g.device_height, g.width,
                 g.height,    g.x_offset,     g.y_offset,      {}};
    for (const rowbitmap_t &row : g.bitmap) {
      std::string text;
      // Column 0 is the highest bit of the row, so the hex digits 80 show as "#.......". Pixels
      // from column 8 on do not appear in the text.
      for (int x = 0; x < 8; ++x)
        text += row[kMaxFontWidth - 1 - x] ? '#' : '.';
      f.rows.push_back(text);
    }
    result.push_back(f);
  }
  return result;
}

// Compares position by position, so a list of several glyphs must be in FontGlyphs' order. The
// lists here go by ascending code point.
void ExpectGlyphs(const std::vector<GlyphFacts> &expected, const Font &font) {
  const std::vector<GlyphFacts> actual = Facts(font);
  // A size mismatch leaves this helper before the loop could index past the shorter list. It does
  // not end the calling test.
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const GlyphFacts &e = expected[i], &a = actual[i];
    SCOPED_TRACE(e.codepoint);
    EXPECT_EQ(e.codepoint, a.codepoint);
    EXPECT_EQ(std::vector<int>({e.device_width, e.device_height, e.width,
                                e.height, e.x_offset, e.y_offset}),
              std::vector<int>({a.device_width, a.device_height, a.width,
                                a.height, a.x_offset, a.y_offset}));
    EXPECT_EQ(e.rows, a.rows);
  }
}

TEST(LoadFont, ReadsTheFontBoxAndGlyphFields) {
  Font font;
  // The arguments of BdfGlyph are code point, advance, width, height, x offset, y offset and the
  // rows. F8 is 11111000 and 88 is 10001000, which gives the two rows expected below.
  ParseText(&font, BdfFont(BdfGlyph(65, 6, 5, 2, 1, -1, "F8\n88\n")));
  EXPECT_EQ(9, font.height());
  EXPECT_EQ(7, font.baseline());
  ExpectGlyphs({{65, 6, 0, 5, 2, 1, -1, {"#####...", "#...#..."}}}, font);
}

// Each case is the text of a whole file and the glyphs it leaves.
TEST(LoadFont, LineRulesDecideWhichGlyphsAreStored) {
  struct Case {
    const char *name;
    std::string bdf;
    std::vector<GlyphFacts> glyphs;
  };
  // One bitmap row with the leftmost pixel set, then the line that stores the glyph. It completes
  // a glyph of height 1.
  const std::string tail = "BITMAP\n80\nENDCHAR\n";
  // A line taken as a row is read as hex up to its first other character: "ENDCHAR" gives E, 1110,
  // hence "###.....", and "DWIDTH 6" gives D, 1101, hence "##.#....". ENDCHAR counts as the end
  // once the rows announced by BBX are there; before that it uses up a row. The code point and
  // advance are fixed when BBX is read, which is why a later DWIDTH 9 leaves glyph 2 at 4.
  const Case cases[] = {
      {"keywords with no blank or many blanks",
       "ENCODING66\nDWIDTH\t\t7   1\nBBX1 1  0 -1\nBITMAP\n80\nENDCHAR\n",
       {{66, 7, 1, 1, 1, 0, -1, {"#......."}}}},
      {"ENCODING -1 is the largest code point",
       "ENCODING -1\nDWIDTH 6 0\nBBX 1 1 0 0\n" + tail,
       {{4294967295u, 6, 0, 1, 1, 0, 0, {"#......."}}}},
      {"DWIDTH above 196 is cut to 196",
       "ENCODING 1\nDWIDTH 250 0\nBBX 1 1 0 0\n" + tail,
       {{1, 196, 0, 1, 1, 0, 0, {"#......."}}}},
      {"the same ENCODING again replaces the glyph",
       BdfGlyph(7, 6, 1, 1, 0, 0, "80\n") + BdfGlyph(7, 5, 1, 1, 0, 0, "40\n"),
       {{7, 5, 0, 1, 1, 0, 0, {".#......"}}}},
      {"numbers before the first ENCODING, DWIDTH and BBX are zero",
       "BBX 2 1 0 0\n" + tail,
       {{0, 0, 0, 2, 1, 0, 0, {"#......."}}}},
      {"a DWIDTH after BBX belongs to the next glyph",
       "ENCODING 1\nDWIDTH 4 0\nBBX 1 1 0 0\n" + tail +
           "ENCODING 2\nBBX 1 1 0 0\nDWIDTH 9 0\n" + tail,
       {{1, 4, 0, 1, 1, 0, 0, {"#......."}},
        {2, 4, 0, 1, 1, 0, 0, {"#......."}}}},
      {"too few rows: ENDCHAR is taken as a row",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 2 0 0\nBITMAP\n80\nENDCHAR\n",
       {}},
      {"an early ENDCHAR becomes a row, a second one stores the glyph",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 2 0 0\nBITMAP\n80\nENDCHAR\nENDCHAR\n",
       {{1, 6, 0, 6, 2, 0, 0, {"#.......", "###....."}}}},
      {"rows beyond the height are ignored",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 1 0 0\nBITMAP\n80\nFF\nENDCHAR\n",
       {{1, 6, 0, 6, 1, 0, 0, {"#......."}}}},
      {"a glyph without BITMAP is never stored",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 1 0 0\n80\nENDCHAR\n",
       {}},
      {"a glyph of height 0 is stored at ENDCHAR",
       "ENCODING 32\nDWIDTH 6 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n",
       {{32, 6, 0, 0, 0, 0, 0, {}}}},
      {"a second BITMAP starts the rows again",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 1 0 0\nBITMAP\nF0\nBITMAP\n10\nENDCHAR\n",
       {{1, 6, 0, 6, 1, 0, 0, {"...#...."}}}},
      {"a new BBX drops the unfinished glyph",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 2 0 0\nBITMAP\n80\n"
       "ENCODING 2\nBBX 6 1 0 0\n" +
           tail,
       {{2, 6, 0, 6, 1, 0, 0, {"#......."}}}},
      {"a keyword line that does not scan is a bitmap row",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 2 0 0\nBITMAP\nDWIDTH 6\nC0\nENDCHAR\n",
       {{1, 6, 0, 6, 2, 0, 0, {"##.#....", "##......"}}}},
      {"keywords must start in the first column",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 1 0 0\nBITMAP\n80\n ENDCHAR\n",
       {}},
      {"a negative BBX height makes no glyph",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 -1 0 0\nBITMAP\nENDCHAR\n",
       {}},
      {"a BBX height beyond the bound makes no glyph",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 2000000000 0 0\n" + tail,
       {}},
      {"a skipped glyph leaves the next one alone",
       "ENCODING 1\nDWIDTH 6 0\nBBX 6 513 0 0\n" + tail + "ENCODING 2\n" +
           "BBX 6 1 0 0\n" + tail,
       {{2, 6, 0, 6, 1, 0, 0, {"#......."}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // LoadFont and its parser add to what a font holds, so each case needs a new font or glyphs of
    // earlier cases would be counted.
    Font font;
    ParseText(&font, c.bdf);
    ExpectGlyphs(c.glyphs, font);
  }
}

TEST(LoadFont, HeightBoundIsInclusive) {
  std::string rows;
  // There must be as many rows as the height says. With one fewer, ENDCHAR would be taken as the
  // last row and the glyph would not be stored, whatever the bound.
  for (int i = 0; i < internal::kMaxGlyphHeight; ++i) rows += "80\n";
  Font font;
  ParseText(&font, BdfGlyph(1, 6, 1, internal::kMaxGlyphHeight, 0, 0, rows));
  // CharacterWidth gives -1 for a glyph that is not there, so 6 shows that it was stored.
  EXPECT_EQ(6, font.CharacterWidth(1));
}

// A 1024-byte line reaches the parser as 1023 bytes and then "\n".
TEST(LoadFont, LongLinesArriveInPiecesOf1023Bytes) {
  struct Case {
    size_t digits;
    bool stored;
  };
  // The glyph has height 2 but one line of digits. 1022 digits and "\n" are 1023 bytes, one piece
  // and one row, so ENDCHAR becomes the second row and nothing is stored. 1023 digits leave the
  // "\n" as a piece of its own, an empty second row, and ENDCHAR then stores the glyph.
  for (const Case &c : {Case{1022, false}, Case{1023, true}}) {
    SCOPED_TRACE(c.digits);
    Font font;
    ParseText(&font,
              BdfGlyph(1, 6, 6, 2, 0, 0, std::string(c.digits, 'F') + "\n"));
    ASSERT_EQ(c.stored, font.CharacterWidth(1) == 6);
    // Without the glyph, at(1) below would throw.
    if (!c.stored) continue;
    const Font::Glyph &g = *FontGlyphs(font).at(1);
    // 49 digits already fill the 196 columns; the rest of the 1023 are ignored. The lone "\n"
    // makes an empty row.
    EXPECT_TRUE(g.bitmap[0].all());
    EXPECT_TRUE(g.bitmap[1].none());
  }
}

TEST(ParseBitmapRow, DigitsFillColumnsFromTheLeft) {
  struct Case {
    const char *text;
    std::string first_columns;  // Columns 0..11.
    // Counted over the whole row, so a stray bit beyond column 11 is noticed too.
    size_t set_bits;
  };
  const Case cases[] = {
      {"FF\n", "########....", 8},  {"a5\n", "#.#..#.#....", 4},
      {"8g8\n", "#...........", 1}, {"8 8\n", "#...........", 1},
      {"\n", "............", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    rowbitmap_t row;
    // Starting from all ones shows that the parser clears the columns for which the text has no
    // digit.
    row.set();
    internal::ParseBitmapRow(c.text, c.text + strlen(c.text), &row);
    std::string columns;
    for (int x = 0; x < 12; ++x)
      columns += row[kMaxFontWidth - 1 - x] ? '#' : '.';
    EXPECT_EQ(c.first_columns, columns);
    EXPECT_EQ(c.set_bits, row.count());
  }
  // The 49th digit sets the last column; a 50th is not read.
  const std::string all = std::string(48, '0') + "1F\n";
  rowbitmap_t row;
  internal::ParseBitmapRow(all.data(), all.data() + all.size(), &row);
  // 48 zeros cover columns 0 to 191. The digit 1 is 0001 over columns 192 to 195 and sets column
  // 195, which is bit 0. Reading the F as well would show as more set bits.
  EXPECT_EQ(1u, row.count());
  EXPECT_TRUE(row[0]);
}

// A file with the given bytes that lasts as long as the object, for LoadFont, which takes a path.
class TempFile {
 public:
  explicit TempFile(const std::string &contents) {
    // mkstemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/bdf-font-test-XXXXXX";
    const int fd = mkstemp(name);
    // EXPECT and not ASSERT, because ASSERT returns from the function with a value, which a
    // constructor cannot do. A failure is recorded and the test goes on.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(static_cast<ssize_t>(contents.size()),
              write(fd, contents.data(), contents.size()));
    close(fd);
    path_ = name;
  }
  ~TempFile() { unlink(path_.c_str()); }
  const char *path() const { return path_.c_str(); }

 private:
  std::string path_;
};

TEST(LoadFont, FailsOnlyWithoutAReadableFile) {
  Font font;
  // The font is filled first, so that the checks after the three failed loads can show that they
  // left its height and glyph alone.
  ParseText(&font, BdfFont(BdfGlyph(65, 6, 1, 1, 0, 0, "80\n")));
  EXPECT_FALSE(font.LoadFont(nullptr));
  EXPECT_FALSE(font.LoadFont(""));
  EXPECT_FALSE(font.LoadFont("/nonexistent/6x9.bdf"));
  EXPECT_EQ(9, font.height());
  EXPECT_EQ(6, font.CharacterWidth(65));

  // The explicit length keeps the NUL bytes in the file. A readable file without one known keyword
  // still loads; it adds nothing, and the height stays at the -1 of a new font.
  TempFile garbage(std::string("\x01\xff no font here\n\0\0", 19));
  Font other;
  EXPECT_TRUE(other.LoadFont(garbage.path()));
  EXPECT_EQ(-1, other.height());
  EXPECT_TRUE(FontGlyphs(other).empty());
}

// A font of `glyphs` glyphs, each `height` rows of one pixel.
std::string ManyGlyphs(int glyphs, int height) {
  std::string rows;
  for (int r = 0; r < height; ++r) rows += "80\n";
  std::string bdf = "FONTBOUNDINGBOX 1 1 0 0\n";
  // Each glyph gets its own code point, from 0 up. A repeated one would replace the earlier glyph
  // instead of adding to the font.
  for (int i = 0; i < glyphs; ++i) bdf += BdfGlyph(i, 1, 1, height, 0, 0, rows);
  return bdf;
}

// Bounds of one font file: 65536 glyphs, 2^20 bitmap rows (counted as each
// glyph starts), 64 MiB. At a bound the font loads; beyond it LoadFont
// says so and the font keeps what it had.
TEST(LoadFont, FontBeyondItsBoundsIsRefusedAndChangesNothing) {
  // Each case reaches one bound and stays under the others: 65536 glyphs of one row are far from
  // 2^20 rows, and 2048 glyphs of 512 rows are exactly 2^20 rows with few glyphs. Code point 70000
  // lies outside 0 to 2047, so it is one more glyph with one more row.
  const struct {
    const char *name;
    std::string text;
    // The length is set with truncate, so 64 MiB need not be built in memory or written.
    off_t sparse_size;  // Instead of text: a file of zeros this long.
    const char *why;    // nullptr: loads.
  } kCases[] = {
      {"65536 glyphs", ManyGlyphs(65536, 1), 0, nullptr},
      {"65537 glyphs", ManyGlyphs(65537, 1), 0, "more glyphs than a font may hold"},
      {"2^20 rows", ManyGlyphs(2048, 512), 0, nullptr},
      {"2^20 + 1 rows", ManyGlyphs(2048, 512) + BdfGlyph(70000, 1, 1, 1, 0, 0, "80\n"),
       0, "more glyph bitmap rows than a font may hold"},
      {"2^20 + 512 rows in glyphs never finished",
       [] {
         std::string t;
         // 2049 times 512 is 2^20 + 512. No BITMAP or ENDCHAR follows, so the bound is reached
         // only if rows are counted at BBX and not when a glyph is stored.
         for (int i = 0; i < 2049; ++i) t += "BBX 1 512 0 0\n";
         return t;
       }(),
       0, "more glyph bitmap rows than a font may hold"},
      {"64 MiB", "", off_t{64} << 20, nullptr},
      {"64 MiB + 1", "", (off_t{64} << 20) + 1, "larger than a font may be"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.text);
    if (c.sparse_size > 0) {
      ASSERT_EQ(truncate(file.path(), c.sparse_size), 0);
    }
    Font font;
    // 0x41000 is 266240, above the code points in the cases. No load can replace this glyph, so
    // its width of 6 must survive a successful load as well as a refused one.
    ParseText(&font, BdfFont(BdfGlyph(0x41000, 6, 1, 1, 0, 0, "80\n")));
    // Capturing starts after ParseText, so the text compared below comes from LoadFont alone.
    testing::internal::CaptureStderr();
    const bool loaded = font.LoadFont(file.path());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(6, font.CharacterWidth(0x41000));
    if (c.why == nullptr) {
      EXPECT_TRUE(loaded);
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(err, "Font " + std::string(file.path()) + ": " + c.why + "; not loaded\n");
    // The refused files made by ManyGlyphs have a box of height 1. Still finding 9 here, and one
    // glyph below, shows that neither the box nor the glyphs read before the refusal got into the
    // font.
    EXPECT_EQ(9, font.height());
    EXPECT_EQ(1u, FontGlyphs(font).size());
  }
}

// A font replaced by a FIFO, a directory or a device is refused at once and
// quietly, like a missing file: nothing waits for a writer or reads without
// end.
TEST(LoadFont, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const testing_support::TempDir dir;
  // The path is empty when no directory could be made, and File() would then name a file in the
  // root directory.
  ASSERT_FALSE(dir.path().empty());
  const std::string fifo = dir.File("6x9.bdf");
  // Opening a FIFO for reading normally blocks until a writer opens it, and this one has no
  // writer.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {fifo, dir.path(), std::string("/dev/zero")}) {
    // The load runs in a child process, so one that hangs cannot hang the test program. The alarm
    // would kill the child by a signal, which is not an exit with code 0. The pattern "^$" also
    // requires that nothing was written to stderr.
    EXPECT_EXIT(
        {
          alarm(10);  // Ends a load that waits or reads for ever.
          Font font;
          ParseText(&font, BdfFont(BdfGlyph(65, 6, 1, 1, 0, 0, "80\n")));
          const bool loaded = font.LoadFont(path.c_str());
          exit(!loaded && font.CharacterWidth(65) == 6 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$")
        << path;
  }
}

TEST(LoadFont, AddsToTheGlyphsAlreadyThere) {
  TempFile first(BdfFont(BdfGlyph(65, 6, 1, 1, 0, 0, "80\n")));
  TempFile second("FONTBOUNDINGBOX 9 18 0 -4\n" +
                  BdfGlyph(66, 9, 1, 1, 0, 0, "80\n"));
  Font font;
  ASSERT_TRUE(font.LoadFont(first.path()));
  ASSERT_TRUE(font.LoadFont(second.path()));
  // Height and baseline come from the file loaded last: 18, and 18 - 4 = 14. The glyphs of both
  // files stay, each with its own advance.
  EXPECT_EQ(18, font.height());
  EXPECT_EQ(14, font.baseline());
  EXPECT_EQ(6, font.CharacterWidth(65));
  EXPECT_EQ(9, font.CharacterWidth(66));
}

// The file is read in large chunks; lines that straddle a chunk boundary,
// long ones included, must come out as from one buffer.
TEST(LoadFont, FileReadsLikeTheSameTextInMemory) {
  std::string bdf;
  // The code point is the loop index, so no glyph replaces another and the glyph counts can be
  // compared.
  for (int i = 0; bdf.size() < 300 * 1024; ++i) {
    const int height = 1 + i % 7;
    std::string rows;
    for (int r = 0; r < height; ++r) {
      // Every fifth glyph starts with a line of 1023 to 1068 digits, too long for one piece, so it
      // arrives as two rows. The extra row is harmless: rows beyond the height are ignored and the
      // glyph is still stored.
      rows += (i % 5 == 0 && r == 0) ? std::string(1023 + i % 50, 'A') + "\n"
                                     : "C3\n";
    }
    bdf += BdfGlyph(i, 6, 6, height, 0, -1, rows);
  }
  TempFile file(bdf);
  Font from_file, from_memory;
  ASSERT_TRUE(from_file.LoadFont(file.path()));
  ParseText(&from_memory, bdf);
  // Guards against a comparison of two nearly empty fonts, which would pass without showing
  // anything.
  ASSERT_GT(FontGlyphs(from_memory).size(), 1000u);
  // With equal counts, finding each glyph of one font in the other is enough to show that both
  // hold the same code points.
  ASSERT_EQ(FontGlyphs(from_memory).size(), FontGlyphs(from_file).size());
  for (const auto &entry : FontGlyphs(from_memory)) {
    const Font::Glyph &a = *entry.second;
    const Font::Glyph &b = *FontGlyphs(from_file).at(entry.first);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.bitmap, b.bitmap) << entry.first;
  }
}

// A font of three glyphs: 'A' a 3x3 box with a hole, U+FFFD a full 2x2
// block, '_' a single pixel sitting one row below the baseline.
Font *TestFont() {
  // The caller owns the font; the tests put it into a unique_ptr. The space has an advance of 2
  // but no rows.
  Font *font = new Font();
  ParseText(font, BdfFont(BdfGlyph('A', 4, 3, 3, 0, 0, "E0\nA0\nE0\n") +
                          BdfGlyph(0xFFFD, 3, 2, 2, 0, 1, "C0\nC0\n") +
                          BdfGlyph('_', 2, 1, 1, 0, -1, "80\n") +
                          BdfGlyph(' ', 2, 0, 0, 0, 0, "")));
  return font;
}

TEST(DrawGlyph, PlacesRowsAboveTheBaselineByTheirOffset) {
  std::unique_ptr<Font> font(TestFont());
  RecordingCanvas canvas(20, 20);
  // DrawGlyph returns the advance, and the next x follows from it: 2 + 4 = 6, then 6 + 2 = 8.
  EXPECT_EQ(4, font->DrawGlyph(&canvas, 2, 10, kWhite, 'A'));
  EXPECT_EQ(2, font->DrawGlyph(&canvas, 6, 10, kWhite, '_'));
  // U+FFFD, one row up, stands in for a code point the font lacks.
  EXPECT_EQ(3, font->DrawGlyph(&canvas, 8, 10, kWhite, 'Z'));
  // The top row is y - height - y offset: 10 - 3 - 0 = 7 for 'A', 10 - 1 + 1 = 10 for '_' and 10 -
  // 2 - 1 = 7 for U+FFFD. The picture starts at column 2 and row 7.
  EXPECT_EQ(Picture({"###...##..", "#.#...##..", "###.......", "....#....."}),
            canvas.Picture(2, 7, 10, 4));
  // Without a background colour the unlit pixels are left alone, so no call has another colour.
  for (const PixelCall &p : canvas.calls) {
    EXPECT_EQ(255, p.r);
    EXPECT_EQ(255, p.b);
  }
}

TEST(DrawGlyph, BackgroundFillsTheAdvanceByHeightBox) {
  std::unique_ptr<Font> font(TestFont());
  RecordingCanvas canvas(20, 20);
  EXPECT_EQ(4, font->DrawGlyph(&canvas, 0, 3, kWhite, &kBlue, 'A'));
  const std::set<std::pair<int, int>> box = {{0, 0}, {1, 0}, {2, 0}, {0, 1},
                                             {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  // Column 3 belongs to the advance of 4 but not to the 3 pixel wide glyph; (1, 1) is the hole in
  // the 'A'.
  const std::set<std::pair<int, int>> background = {
      {3, 0}, {3, 1}, {3, 2}, {1, 1}};
  EXPECT_EQ(box, canvas.PositionsOf(255, 255, 255));
  EXPECT_EQ(background, canvas.PositionsOf(0, 0, 255));
  // 4 columns by 3 rows. The position sets hide repeats, so this count shows that each pixel is
  // set once, not first as background and then again as glyph.
  EXPECT_EQ(12u, canvas.calls.size());

  RecordingCanvas empty(20, 20);
  // The space has height 0, so its box is empty and no background is drawn, though the advance of
  // 2 is returned.
  EXPECT_EQ(2, font->DrawGlyph(&empty, 0, 3, kWhite, &kBlue, ' '));
  EXPECT_TRUE(empty.calls.empty());
}

// Positions at and just beyond the edges of a 10 x 8 canvas.
TEST(DrawGlyph, SkipsGlyphsWhollyOffTheCanvasAndStillAdvances) {
  struct Case {
    int x, y;
    bool drawn;
  };
  // 'A' has advance 4 and height 3, so its top row is y - 3; at y = 11 that is 8, the canvas
  // height. In the last four cases sums such as INT32_MAX + 4 do not fit into 32 bits, and the
  // glyph must still count as off the canvas.
  const Case cases[] = {
      {10, 5, true},   // At the right edge: drawn, all pixels outside.
      {11, 5, false},  // One beyond.
      {-4, 5, true},   // x + advance == 0.
      {-5, 5, false},  // x + advance < 0.
      {0, 0, true},    // top + height == 0.
      {0, -1, false},  // Wholly above.
      {0, 11, true},   // top == height of the canvas.
      {0, 12, false},  // Wholly below.
      {INT32_MIN, 5, false}, {INT32_MAX, 5, false},
      {0, INT32_MAX, false}, {0, INT32_MIN, false},
  };
  std::unique_ptr<Font> font(TestFont());
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    RecordingCanvas canvas(10, 8);
    EXPECT_EQ(4, font->DrawGlyph(&canvas, c.x, c.y, kWhite, 'A'));
    // The canvas records calls outside its area too, so 8, the lit pixels of the 'A', means the
    // glyph was drawn even where nothing would be visible. Either way the advance is 4.
    EXPECT_EQ(c.drawn ? 8u : 0u, canvas.calls.size());
  }
}

TEST(DrawGlyph, DrawsOnlyTheAdvanceColumns) {
  Font font;
  // FF sets columns 0 to 7, but the advance is 6, so columns 6 and 7 stay unset.
  ParseText(&font, BdfFont(BdfGlyph(1, 6, 6, 1, 0, 0, "FF\n")));
  RecordingCanvas canvas(20, 20);
  font.DrawGlyph(&canvas, 0, 5, kWhite, 1);
  EXPECT_EQ(Picture({"######.."}), canvas.Picture(0, 4, 8, 1));
}

TEST(Font, EmptyFontDrawsNothing) {
  Font font;
  RecordingCanvas canvas(10, 10);
  EXPECT_EQ(-1, font.height());
  EXPECT_EQ(0, font.baseline());
  // There is no U+FFFD to fall back on either, so the advance is 0 and not even the background is
  // drawn.
  EXPECT_EQ(0, font.DrawGlyph(&canvas, 0, 5, kWhite, &kBlue, 'A'));
  EXPECT_EQ(-1, font.CharacterWidth('A'));
  EXPECT_TRUE(canvas.calls.empty());
}

TEST(Font, CharacterWidthHasNoReplacementFallback) {
  std::unique_ptr<Font> font(TestFont());
  EXPECT_EQ(4, font->CharacterWidth('A'));
  EXPECT_EQ(3, font->CharacterWidth(0xFFFD));
  // DrawGlyph would draw U+FFFD for 'Z' and return 3. CharacterWidth answers -1, which is what
  // lets other tests here use it to ask whether a glyph is stored.
  EXPECT_EQ(-1, font->CharacterWidth('Z'));
}

TEST(CreateOutlineFont, RingOfOnePixelIsItsEightNeighbours) {
  Font font;
  ParseText(&font, BdfFont(BdfGlyph('.', 1, 1, 1, 0, 0, "80\n")));
  std::unique_ptr<Font> outline(font.CreateOutlineFont());
  // The font grows by one row above and one below, 9 + 2 = 11, and the baseline moves down by the
  // upper one, 7 + 1 = 8. The glyph likewise goes from 1x1 to 3x3, with its y offset one lower and
  // its advance two larger.
  EXPECT_EQ(11, outline->height());
  EXPECT_EQ(8, outline->baseline());
  ExpectGlyphs({{'.', 3, 3, 3, 3, 0, -1, {"###.....", "#.#.....", "###....."}}},
               *outline);
}

// The outline drawn one column left of the glyph surrounds it exactly.
TEST(CreateOutlineFont, SurroundsEveryGlyphWhenDrawnOneColumnLeft) {
  std::unique_ptr<Font> font(TestFont());
  std::unique_ptr<Font> outline(font->CreateOutlineFont());
  for (uint32_t codepoint : {uint32_t{'A'}, uint32_t{'_'}, 0xFFFDu}) {
    SCOPED_TRACE(codepoint);
    RecordingCanvas glyph(30, 30), ring(30, 30);
    const int advance = font->DrawGlyph(&glyph, 10, 15, kWhite, codepoint);
    // The outline's column 0 is the ring's left edge, so it is drawn at 9 for a glyph at 10. The y
    // stays 15, because the lower y offset already makes room for the bottom row.
    EXPECT_EQ(advance + 2, outline->DrawGlyph(&ring, 9, 15, kWhite, codepoint));
    // The expected ring is each neighbour of a lit pixel, diagonals included, that is not lit
    // itself. For the 'A' this includes the pixel in its hole.
    std::set<std::pair<int, int>> expected;
    for (const auto &p : glyph.Positions()) {
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          if (!glyph.Positions().count({p.first + dx, p.second + dy})) {
            expected.insert({p.first + dx, p.second + dy});
          }
        }
      }
    }
    EXPECT_EQ(expected, ring.Positions());
  }
}

TEST(CreateOutlineFont, WideGlyphsKeepTo196Columns) {
  Font font;
  ParseText(&font, BdfFont(BdfGlyph(1, 196, 196, 1, 0, 0,
                                    std::string(49, 'F') + "\n")));
  std::unique_ptr<Font> outline(font.CreateOutlineFont());
  // The advance still grows by two, 196 + 2, although a bitmap row has 196 columns. The cut to 196
  // applies to DWIDTH in a file, not here.
  EXPECT_EQ(198, outline->CharacterWidth(1));
  // Wider than the advance of 198, so a pixel drawn in column 196 or 197 would be recorded and
  // seen.
  RecordingCanvas canvas(300, 10);
  EXPECT_EQ(198, outline->DrawGlyph(&canvas, 0, 5, kWhite, 1));
  int rightmost = 0;
  for (const PixelCall &p : canvas.calls) rightmost = std::max(rightmost, p.x);
  // The last pixel is in column 195, so the advance of 198 must not lead to reads past the end of
  // a row.
  EXPECT_EQ(kMaxFontWidth - 1, rightmost);
  // Top and bottom rows: grown from columns 0..193 into 0..195.
  EXPECT_EQ(std::string(196, '#'), canvas.Picture(0, 3, 196, 1)[0]);
}

}  // namespace
}  // namespace rgb_matrix
