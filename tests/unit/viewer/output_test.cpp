// Display state and text output: cursor placement, writing, wrapping, scrolling, control bytes.
#include <string>
#include <vector>

#include "viewer_fixture.h"

namespace viewer_test {
namespace {

using OutputTest = ViewerTest;

TEST_F(OutputTest, GotoClampsSignedBytesToTheScreen) {
  struct Case {
    int x, y, botline;
    int want_x, want_y;
  };
  const Case cases[] = {
      {-3, 200, 24, 0, 0},   // 200 is -56 as a signed byte
      {90, 30, 24, 79, 24},  //
      {79, 49, 49, 79, 49},  //
      {40, 60, 49, 40, 49},  //
      {5, 7, 24, 5, 7},
  };
  for (const Case& c : cases) {
    viewer::botline = static_cast<std::int16_t>(c.botline);
    // Page 1 is selected first, so the page check proves that goxy itself goes back to page 0.
    pc::machine().video.select_page(1);
    viewer::goxy(static_cast<std::int8_t>(c.x), static_cast<std::int8_t>(c.y));
    EXPECT_EQ(cursor(), std::make_pair(c.want_x, c.want_y)) << c.x << "," << c.y;
    EXPECT_EQ(active_page(), 0) << "the cursor is shown on page 0";
  }
}

// Bytes written with outch from a starting cursor: the cells they leave and the cursor after.
struct OutCase {
  const char* name;
  int x, y;
  std::string bytes;
  std::vector<Cell> cells;
  int want_x, want_y;
};

class OutchTable : public ViewerTest, public ::testing::WithParamInterface<OutCase> {};

TEST_P(OutchTable, WritesAndMoves) {
  const OutCase& c = GetParam();
  // The pattern gives the cells known values, so a case can also list cells that must not change.
  // Its attributes run from 10 to 16, apart from the 1E written here, so a written cell can't pass
  // for an untouched one.
  fill_pattern();
  viewer::curattr = 0x1E;
  viewer::goxy(static_cast<std::int8_t>(c.x), static_cast<std::int8_t>(c.y));
  // Plain char may be signed; the cast keeps a byte such as DB from turning negative on its way to
  // outch.
  for (char b : c.bytes) viewer::outch(static_cast<std::uint8_t>(b));
  for (const Cell& want : c.cells) {
    const Cell got = cell(want.x, want.y);
    EXPECT_EQ(got.ch, want.ch) << "cell " << want.x << "," << want.y;
    EXPECT_EQ(got.attr, want.attr) << "cell " << want.x << "," << want.y;
  }
  EXPECT_EQ(cursor(), std::make_pair(c.want_x, c.want_y));
}

// Repeats the formula of fill_pattern and has to stay equal to it: cell (12, 4) holds 'A' + 16 =
// 'Q' with attribute 14.
const Cell untouched(int x, int y) {
  return {x, y, static_cast<std::uint8_t>('A' + (x + y) % 26),
          static_cast<std::uint8_t>(0x10 + y % 7)};
}

// Writing in column 78 moves the cursor to the next row, so text from column 77 leaves column 79
// untouched; a character lands there after goxy or a backspace has put the cursor on it. Backspace
// in column 0 goes to column 79 of the row above, and at the top left it stays.
INSTANTIATE_TEST_SUITE_P(
    Output, OutchTable,
    ::testing::Values(
        OutCase{"ThreeFromColumn77Wrap",
                77,
                3,
                "xyz",
                {{77, 3, 'x', 0x1E}, {78, 3, 'y', 0x1E}, untouched(79, 3), {0, 4, 'z', 0x1E}},
                1,
                4},
        OutCase{"Column79OnlyWhenPutThere", 79, 5, "q", {{79, 5, 'q', 0x1E}}, 0, 6},
        OutCase{"LineFeedKeepsTheColumn", 12, 4, "\n", {untouched(12, 4), untouched(12, 5)}, 12, 5},
        OutCase{"CarriageReturnThenLineFeed", 12, 4, "\r\n", {}, 0, 5},
        OutCase{"TabBelEscChangeNothing", 7, 2, "\t\a\x1b", {untouched(7, 2)}, 7, 2},
        OutCase{"DeleteIsAGlyph", 0, 0, "\x7f", {{0, 0, 0x7F, 0x1E}}, 1, 0},
        OutCase{
            "HighBytesAreGlyphs", 0, 0, "\xdb\xff", {{0, 0, 0xDB, 0x1E}, {1, 0, 0xFF, 0x1E}}, 2, 0},
        OutCase{"BackSpaceWrapsUpAndErasesNothing", 0, 5, "\b", {untouched(79, 4)}, 79, 4},
        OutCase{"BackSpaceAtHomeStays", 0, 0, "\b", {untouched(0, 0)}, 0, 0},
        OutCase{"BackSpaceThenWriteInColumn79", 0, 5, "\bk", {{79, 4, 'k', 0x1E}}, 0, 5},
        OutCase{"EmptyWritesNothing", 3, 3, "", {untouched(3, 3)}, 3, 3}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(OutputTest, WritingAtTheEndOfTheBottomRowScrollsInCurattr) {
  fill_pattern();
  viewer::curattr = 0x4E;
  viewer::goxy(78, 24);
  // Column 78 is the last that running text reaches, so one character here wraps past the bottom
  // row and scrolls: row 1 moves to row 0, and the new bottom row takes curattr.
  viewer::out1ch('@');
  EXPECT_EQ(cell(78, 23).ch, '@') << "the written row moved up";
  EXPECT_EQ(cell(0, 0).ch, untouched(0, 1).ch);
  for (int x = 0; x < 80; ++x) {
    EXPECT_EQ(cell(x, 24).ch, ' ');
    EXPECT_EQ(cell(x, 24).attr, 0x4E);
  }
  EXPECT_EQ(cursor(), std::make_pair(0, 24));
}

TEST_F(OutputTest, LineFeedOnTheBottomRowScrollsAndKeepsTheColumn) {
  fill_pattern();
  viewer::curattr = 0x30;
  viewer::goxy(9, 24);
  viewer::outch('\n');
  // The last pattern row is now one row up. Unlike a wrap, the line feed leaves the cursor in
  // column 9.
  EXPECT_EQ(cell(0, 23).ch, untouched(0, 24).ch);
  EXPECT_EQ(cell(5, 24).attr, 0x30);
  EXPECT_EQ(cursor(), std::make_pair(9, 24));
}

TEST_F(OutputTest, FormFeedBlanksUpToBotlineAndHomes) {
  viewer::botline = 49;
  pc::machine().video.set_mode(pc::mode_text80x50);
  for (int y = 0; y < 50; ++y) put(3, y, 'x', 0x42);
  viewer::curattr = 0x17;
  viewer::goxy(30, 40);
  viewer::outch('\f');
  for (int y = 0; y < 50; ++y) {
    EXPECT_EQ(cell(3, y).ch, ' ') << y;
    EXPECT_EQ(cell(3, y).attr, 0x17) << y;
  }
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(OutputTest, ClearingLeavesRowsPastBotlineAlone) {
  put(0, 30, 'x', 0x42);  // out of the 25 rows on view, inside page 0's 8000 bytes
  // The clear has to stop at botline: row 30, at byte 30 * 160 = 4800 of the page, keeps its
  // character although it lies in the same video memory.
  viewer::clrscrb();
  EXPECT_EQ(cell(0, 24).ch, ' ');
  EXPECT_EQ(cell(0, 30).ch, 'x');
}

TEST_F(OutputTest, FormattedOutputCutsTheNameAsTheFormatsDo) {
  struct Case {
    const char* fmt;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {" %12.12s ", "FIVE5", "        FIVE5 "},
      {" %-12.12s ", "FIVE5", " FIVE5        "},
      {" %12.12s ", "a-name-longer-than-twelve.ans", " a-name-longe "},
      {" %-12.12s ", "a-name-longer-than-twelve.ans", " a-name-longe "},
  };
  for (const Case& c : cases) {
    viewer::goxy(1, 18);
    // The width pads to twelve and the precision cuts to twelve, so with its two blanks a field
    // takes 14 cells, columns 1 to 14, and the cursor ends in 15.
    viewer::npr(c.fmt, c.name);
    EXPECT_EQ(text(18, 1, 14), c.want);
    EXPECT_EQ(cursor(), std::make_pair(15, 18));
  }
}

TEST_F(OutputTest, FormattedOutputLongerThanItsBufferIsCut) {
  const std::string along(600, 'w');
  viewer::goxy(0, 0);
  // All 600 characters would end at column 47 of row 7, so the cursor position tells whether the
  // cut happened.
  viewer::npr("%s", along.c_str());
  // 511 characters: rows of 79 (the wrap comes after column 78), so 6 rows and 37 more.
  EXPECT_EQ(cursor(), std::make_pair(37, 6));
}

}  // namespace
}  // namespace viewer_test
