/*
 * Checks the video BIOS calls (interrupt 10h) and the Video object behind them against the bytes
 * in text memory. Most tests fill pages with a known pattern or place a cursor, make one call,
 * then read cells back with cell_at() to see both what changed and what had to stay. The scroll
 * test runs over a table of windows and works out the expected cell for each position itself.
 * Others cover pages, cursors, mode changes and teletype output.
 */
#include <cstdint>

#include "booted.h"
#include "pc/bios_data.h"
#include "pc/regs.h"

namespace {

// Every cell of page `page` gets character 'A' + row and attribute = column, so that any cell
// tells where it came from.
void fill_numbered(std::uint8_t page) {
  std::uint8_t* p = pc::machine().video.page(page);
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      // A cell is two bytes, character then attribute. Row 2, column 3 lies at (2 * 80 + 3) * 2 =
      // 326 and gets 'C', with 3 in the byte after it.
      p[(row * 80 + col) * 2] = static_cast<std::uint8_t>('A' + row);
      p[(row * 80 + col) * 2 + 1] = static_cast<std::uint8_t>(col);
    }
}

struct Cell {
  std::uint8_t ch, attr;
  bool operator==(const Cell&) const = default;
};

// Takes row before column, the reverse of CursorPos, and assumes 80 columns; nothing checks the
// range.
Cell cell_at(std::uint8_t page, int row, int col) {
  const std::uint8_t* p = pc::machine().video.page(page) + (row * 80 + col) * 2;
  return {p[0], p[1]};
}

struct ScrollCase {
  const char* name;
  std::uint8_t function;  // 06h up, 07h down
  std::uint8_t lines;
  // Rows and columns count from 0, and both ends belong to the window.
  int top, left, bottom, right;
};

class BiosScroll : public Booted, public ::testing::WithParamInterface<ScrollCase> {};

// The window's rows move `lines` up (06h) or down (07h); rows brought in are blanks in the fill
// attribute; 0 lines or at least the window's height blanks it; cells outside stay.
TEST_P(BiosScroll, MovesAndFills) {
  const ScrollCase c = GetParam();
  fill_numbered(0);
  // Page 1 gets the pattern too, so that a scroll running over into it shows up.
  fill_numbered(1);
  pc::Regs r;
  r.ah = c.function;
  r.al = c.lines;
  r.bh = 0x4E;
  r.ch = static_cast<std::uint8_t>(c.top);
  r.cl = static_cast<std::uint8_t>(c.left);
  r.dh = static_cast<std::uint8_t>(c.bottom);
  r.dl = static_cast<std::uint8_t>(c.right);
  pc::int86(0x10, r);

  const int height = c.bottom - c.top + 1;
  // The window of rows 5 to 12 is 8 high: 3 lines stay 3, while 0, 8 and 200 all become 8 and
  // leave no row to copy.
  const int n = (c.lines == 0 || c.lines >= height) ? height : c.lines;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      Cell want{static_cast<std::uint8_t>('A' + row), static_cast<std::uint8_t>(col)};
      if (row >= c.top && row <= c.bottom && col >= c.left && col <= c.right) {
        // Scrolling rows 5 to 12 up by 3, row 5 comes from row 8, but row 10 would come from row
        // 13, outside the window, and is therefore blank.
        const int from = c.function == 0x06 ? row + n : row - n;
        want = (from >= c.top && from <= c.bottom)
                   ? Cell{static_cast<std::uint8_t>('A' + from), static_cast<std::uint8_t>(col)}
                   : Cell{' ', 0x4E};
      }
      ASSERT_EQ(cell_at(0, row, col), want) << c.name << " at row " << row << " col " << col;
      ASSERT_EQ(cell_at(1, row, col),
                (Cell{static_cast<std::uint8_t>('A' + row), static_cast<std::uint8_t>(col)}))
          << c.name << ": page 1 changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, BiosScroll,
    ::testing::Values(ScrollCase{"whole screen up 1", 0x06, 1, 0, 0, 24, 79},
                      ScrollCase{"whole screen down 1", 0x07, 1, 0, 0, 24, 79},
                      ScrollCase{"whole screen up 0 blanks", 0x06, 0, 0, 0, 24, 79},
                      ScrollCase{"whole screen down 0 blanks", 0x07, 0, 0, 0, 24, 79},
                      ScrollCase{"left band up 1", 0x06, 1, 0, 0, 24, 19},
                      ScrollCase{"right band down 1", 0x07, 1, 0, 60, 24, 79},
                      ScrollCase{"inner window up 3", 0x06, 3, 5, 10, 12, 50},
                      ScrollCase{"inner window down 3", 0x07, 3, 5, 10, 12, 50},
                      ScrollCase{"n equal to height up", 0x06, 8, 5, 10, 12, 50},
                      ScrollCase{"n past height down", 0x07, 200, 5, 10, 12, 50},
                      ScrollCase{"bottom row only up", 0x06, 1, 24, 0, 24, 79},
                      ScrollCase{"one cell down", 0x07, 1, 0, 0, 0, 0}),
    [](const auto& test_case) {
      // GoogleTest allows only letters, digits and underscores here, so "left band up 1" becomes
      // "left_band_up_1". The results must stay distinct.
      std::string s = test_case.param.name;
      for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(Booted, ScrollActsOnTheActivePage) {
  fill_numbered(0);
  fill_numbered(2);
  // The call names no page, so the selected page decides which one is blanked. CH and CL are not
  // set, which leaves the window's top left corner to the initial values of Regs.
  m().video.select_page(2);
  pc::Regs r;
  r.ah = 0x06;
  r.al = 0;
  r.bh = 0x17;
  r.dh = 24;
  r.dl = 79;
  pc::int86(0x10, r);
  EXPECT_EQ(cell_at(2, 10, 10), (Cell{' ', 0x17}));
  EXPECT_EQ(cell_at(0, 10, 10), (Cell{'A' + 10, 10}));
}

TEST_F(Booted, WriteCharacterRepeatsAtThePageCursorWithoutMovingIt) {
  // CursorPos is column, then row: this is column 78 of row 3, two cells before the line's end.
  m().video.set_cursor(1, {78, 3});
  m().video.set_cursor(0, {5, 5});
  pc::Regs r;
  r.ah = 0x09;
  r.al = 'x';
  r.bh = 1;
  r.bl = 0x1F;
  r.set_cx(3);
  pc::int86(0x10, r);
  EXPECT_EQ(cell_at(1, 3, 78), (Cell{'x', 0x1F}));
  EXPECT_EQ(cell_at(1, 3, 79), (Cell{'x', 0x1F}));
  // The third copy wraps to the start of row 4, and the cell after it must be untouched.
  EXPECT_EQ(cell_at(1, 4, 0), (Cell{'x', 0x1F}));
  EXPECT_EQ(cell_at(1, 4, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(cell_at(0, 5, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(m().video.cursor(1), (pc::CursorPos{78, 3}));
}

TEST_F(Booted, SelectPageChangesTheVisiblePageAndItsCursor) {
  pc::Regs r;
  r.ah = 0x02;
  r.bh = 1;
  r.dh = 7;
  r.dl = 9;
  // The cursor of page 1 is set while page 0 is still showing, and must survive the switch.
  pc::int86(0x10, r);
  r = {};
  r.ah = 0x05;
  r.al = 1;
  pc::int86(0x10, r);
  EXPECT_EQ(m().video.active_page(), 1);
  EXPECT_EQ(m().memory.byte(pc::bda::active_page), 1);
  // Segment B900h lies 1000h bytes after B800h, so pages are 4096 bytes apart though 80 by 25
  // cells fill only 4000.
  EXPECT_EQ(m().video.visible_page(), pc::far(0xB900, 0));
  r = {};
  r.ah = 0x03;
  r.bh = 1;
  pc::int86(0x10, r);
  EXPECT_EQ(r.dh, 7);
  EXPECT_EQ(r.dl, 9);
}

TEST_F(Booted, CursorBytesOfPageZeroAreAt0040_0050) {
  m().video.set_cursor(0, {12, 4});
  EXPECT_EQ(*pc::far(0x40, 0x50), 12);
  EXPECT_EQ(*pc::far(0x40, 0x51), 4);
  *pc::far(0x40, 0x50) = 33;
  // The cursor is read from BIOS memory, so a program that pokes the byte moves it.
  EXPECT_EQ(m().video.cursor(0).column, 33);
}

TEST_F(Booted, SettingATextModeBlanksTheScreenAndHomesTheCursor) {
  fill_numbered(0);
  m().video.set_cursor(0, {10, 10});
  m().video.set_cursor_shape({0x20, 0x00});
  pc::Regs r;
  r.ah = 0x00;
  r.al = pc::mode_text80x50;
  pc::int86(0x10, r);
  EXPECT_EQ(m().video.rows(), 50);
  EXPECT_EQ(m().video.columns(), 80);
  // 80 columns by 50 rows at two bytes each make 8000 bytes.
  for (int i = 0; i < 8000; i += 2) {
    ASSERT_EQ(pc::far(0xB800, 0)[i], ' ');
    ASSERT_EQ(pc::far(0xB800, 0)[i + 1], 0x07);
  }
  EXPECT_EQ(m().video.cursor(0), (pc::CursorPos{0, 0}));
  EXPECT_EQ(m().video.cursor_shape(), (pc::CursorShape{6, 7}));
  r.ah = 0x0F;
  pc::int86(0x10, r);
  EXPECT_EQ(r.al, pc::mode_text80x50);
}

TEST_F(Booted, GraphicsModeClearsTheFramebufferAndBackToTextIsBlank) {
  m().video.set_mode(pc::mode_graphics640x480);
  EXPECT_FALSE(m().video.text_mode());
  // The mark must be gone when graphics mode returns, so switching modes may not keep old pixels.
  m().video.framebuffer()[1000] = 9;
  m().video.set_mode(pc::mode_text80x25);
  EXPECT_TRUE(m().video.text_mode());
  EXPECT_EQ(m().video.rows(), 25);
  EXPECT_EQ(cell_at(0, 0, 0), (Cell{' ', 0x07}));
  m().video.set_mode(pc::mode_graphics640x480);
  EXPECT_EQ(m().video.framebuffer()[1000], 0);
}

TEST_F(Booted, TeletypeWritesInTheCellsAttributeAndScrollsAtTheBottom) {
  std::uint8_t* p = m().video.page(0);
  // Only the attribute of the first cell changes; teletype must write its character and keep this
  // colour.
  p[1] = 0x1E;
  m().video.teletype('Z');
  EXPECT_EQ(cell_at(0, 0, 0), (Cell{'Z', 0x1E}));
  m().video.set_cursor(0, {79, 24});
  // Writing '!' in the last cell scrolls the screen, so this 'q' and the '!' both end up on row
  // 23, with the cursor at the start of row 24.
  p[(24 * 80 + 0) * 2] = 'q';
  m().video.teletype('!');
  EXPECT_EQ(cell_at(0, 23, 79).ch, '!');
  EXPECT_EQ(cell_at(0, 23, 0).ch, 'q');
  EXPECT_EQ(m().video.cursor(0), (pc::CursorPos{0, 24}));
}

}  // namespace
