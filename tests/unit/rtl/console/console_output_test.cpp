#include <cstring>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "dos/program.h"
#include "pc/keys.h"
#include "pc/video.h"

namespace {

using Output = Console;

TEST_F(Output, TextColourKeepsTheBackgroundAndTakesBlinkAndForeground) {
  struct Case {
    int start, n, expected;
  };
  const Case cases[] = {
      {0x07, 15, 0x0F},    {0x1E, 0x0C, 0x1C}, {0x1E, 0x8C, 0x9C},  // blink comes from n
      {0x9E, 0x04, 0x14},                                           // and goes with it
      {0x4F, 0x7F, 0x4F},                                           // n's bits 4-6 are ignored
      {0x70, 0x100, 0x70},                                          // so is everything above 8Fh
  };
  for (const Case& c : cases) {
    rtl::textattr(c.start);
    rtl::textcolor(c.n);
    EXPECT_EQ(rtl::console_info().attribute, c.expected) << std::hex << c.start << " " << c.n;
  }
  rtl::textattr(0x8E);
  rtl::textbackground(0x13);
  EXPECT_EQ(rtl::console_info().attribute, 0xBE);  // background 3; foreground and blink kept
}

TEST_F(Output, CharactersTakeTheCurrentAttribute) {
  rtl::textattr(0x1F);
  rtl::gotoxy(3, 2);
  rtl::cputs("ab");
  rtl::textcolor(4);
  rtl::putch('c');
  EXPECT_EQ(text(3, 5, 2), "abc");
  EXPECT_EQ(attr(3, 2), 0x1F);
  EXPECT_EQ(attr(5, 2), 0x14);
  EXPECT_EQ(attr(6, 2), 0x07);  // untouched
}

TEST_F(Output, NormalAttributeIsTheCellUnderTheCursorAtFirstUseWithoutBlink) {
  pc::Video& v = pc::machine().video;
  set_cell(10, 4, 'x', 0x9A);
  v.set_cursor(0, {9, 3});
  EXPECT_EQ(rtl::console_info().normal, 0x1A);
  EXPECT_EQ(rtl::console_info().attribute, 0x1A);

  rtl::textcolor(15);
  rtl::textmode(rtl::c4350);
  EXPECT_EQ(rtl::console_info().attribute, 0x1A);  // a mode change goes back to normal
  rtl::clrscr();
  EXPECT_EQ(attr(1, 1), 0x1A);
  EXPECT_EQ(attr(80, 50), 0x1A);

  // A new boot reads it again from the new screen.
  dos::start(host);
  EXPECT_EQ(rtl::console_info().normal, 0x07);
}

TEST_F(Output, ModeSelectionResetsWindowAttributeAndCursor) {
  rtl::window(11, 6, 68, 22);
  rtl::textattr(0x4E);
  rtl::setcursortype(rtl::CursorType::hidden);
  rtl::textmode(rtl::c4350);
  rtl::ConsoleInfo i = rtl::console_info();
  EXPECT_EQ(i.mode, 64);
  EXPECT_EQ(i.rows, 50);
  EXPECT_EQ(i.left, 1);
  EXPECT_EQ(i.top, 1);
  EXPECT_EQ(i.right, 80);
  EXPECT_EQ(i.bottom, 50);
  EXPECT_EQ(i.attribute, 0x07);
  EXPECT_EQ(pc::machine().video.cursor_shape(), (pc::CursorShape{6, 7}));

  rtl::textmode(rtl::c80);
  i = rtl::console_info();
  EXPECT_EQ(i.mode, 3);
  EXPECT_EQ(i.bottom, 25);
  rtl::textmode(7);  // not a mode of this library
  EXPECT_EQ(rtl::console_info().mode, 3);
}

TEST_F(Output, CursorPositionsCountWithinTheWindow) {
  rtl::window(11, 6, 68, 22);
  EXPECT_EQ(cursor(), std::make_pair(11, 6));  // a new window starts at its top left
  rtl::gotoxy(39, 3);
  EXPECT_EQ(cursor(), std::make_pair(49, 8));
  EXPECT_EQ(rtl::wherex(), 39);
  EXPECT_EQ(rtl::wherey(), 3);
  rtl::gotoxy(59, 1);  // outside the window: ignored
  rtl::gotoxy(1, 18);
  rtl::gotoxy(0, 1);
  EXPECT_EQ(cursor(), std::make_pair(49, 8));
  rtl::gotoxy(58, 17);
  EXPECT_EQ(cursor(), std::make_pair(68, 22));

  rtl::window(5, 5, 81, 10);  // does not fit: ignored
  rtl::window(5, 5, 4, 10);
  EXPECT_EQ(rtl::console_info().left, 11);
}

TEST_F(Output, ClearFillsOnlyTheWindowAndHomesTheCursor) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) set_cell(x, y, '#', 0x07);
  rtl::window(11, 6, 68, 22);
  rtl::textcolor(15);
  rtl::gotoxy(5, 5);
  rtl::clrscr();
  EXPECT_EQ(cursor(), std::make_pair(11, 6));
  EXPECT_EQ(text(10, 69, 6), "#" + std::string(58, ' ') + "#");
  EXPECT_EQ(text(10, 69, 22), "#" + std::string(58, ' ') + "#");
  EXPECT_EQ(text(11, 12, 5), "##");
  EXPECT_EQ(text(11, 12, 23), "##");
  EXPECT_EQ(attr(11, 6), 0x0F);
  EXPECT_EQ(attr(68, 22), 0x0F);
}

// The file-name dialog of the form: LF keeps the column, the line input's Enter goes to
// column 1 of the screen, CR back to the window's left column.
TEST_F(Output, LineFeedKeepsTheColumnAndCarriageReturnGoesToTheWindowsLeft) {
  rtl::textmode(rtl::c4350);
  rtl::window(11, 6, 68, 22);
  rtl::textcolor(15);
  rtl::clrscr();
  rtl::cputs("\n\n     Filename to save application as: ");
  EXPECT_EQ(cursor(), std::make_pair(49, 8));
  EXPECT_EQ(text(11, 48, 8), "     Filename to save application as: ");

  host.press(pc::key::from_ascii('a'));
  host.press(pc::key::enter);
  char name[13];
  rtl::getline(name, sizeof name);
  EXPECT_EQ(cursor(), std::make_pair(1, 9));
  rtl::cputs("\r     File exists, kill the original? (y/N) ");
  EXPECT_EQ(text(11, 53, 9), "     File exists, kill the original? (y/N) ");
  EXPECT_EQ(cursor(), std::make_pair(54, 9));

  rtl::gotoxy(5, 3);
  rtl::cputs("ab\ncd\r\ne");
  EXPECT_EQ(text(15, 16, 8), "ab");
  EXPECT_EQ(text(17, 18, 9), "cd");
  EXPECT_EQ(ch(11, 10), 'e');
}

TEST_F(Output, BackspaceStopsAtTheWindowsLeftAndBellShowsNothing) {
  rtl::window(11, 6, 68, 22);
  rtl::cputs("ab\b\bc\b\b\b\ad");
  EXPECT_EQ(text(11, 13, 6), "db ");
  EXPECT_EQ(cursor(), std::make_pair(12, 6));
}

TEST_F(Output, WritingWrapsAndScrollsInsideTheWindowOnly) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) set_cell(x, y, '.', 0x07);
  rtl::window(3, 3, 6, 5);  // 4 columns, 3 rows
  rtl::textattr(0x1E);
  rtl::clrscr();
  rtl::cputs("abcdefghijklmn");
  // abcd efgh ijkl mn: the first row has scrolled out of the window.
  EXPECT_EQ(text(2, 7, 3), ".efgh.");
  EXPECT_EQ(text(2, 7, 4), ".ijkl.");
  EXPECT_EQ(text(2, 7, 5), ".mn  .");
  EXPECT_EQ(text(2, 7, 2), "......");
  EXPECT_EQ(text(2, 7, 6), "......");
  EXPECT_EQ(attr(6, 5), 0x1E);  // the new row is blank in the current attribute
  EXPECT_EQ(cursor(), std::make_pair(5, 5));

  rtl::cputs("\n\n");  // line feeds at the bottom scroll too, keeping the column
  EXPECT_EQ(text(3, 6, 3), "mn  ");
  EXPECT_EQ(text(3, 6, 5), "    ");
  EXPECT_EQ(cursor(), std::make_pair(5, 5));

  // Writing the window's last cell scrolls at once, as the cursor moves past the bottom.
  rtl::window(1, 1, 80, 25);
  rtl::gotoxy(80, 25);
  rtl::putch('z');
  EXPECT_EQ(ch(80, 24), 'z');
  EXPECT_EQ(cursor(), std::make_pair(1, 25));
}

TEST_F(Output, FormattedOutputTakesItsArgumentsAsData) {
  rtl::cprintf("%s|%d|%c", "100%s %d", 42, 'x');
  EXPECT_EQ(text(1, 16, 1), "100%s %d|42|x   ");

  const std::string longer(300, 'q');
  rtl::gotoxy(1, 3);
  EXPECT_EQ(rtl::cprintf("%s!", longer.c_str()), 301);
  EXPECT_EQ(ch(60, 6), 'q');  // 300 characters: rows 3, 4, 5 and 60 of row 6
  EXPECT_EQ(ch(61, 6), '!');
}

TEST_F(Output, CellRectanglesGoToMemoryAndBack) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      set_cell(x, y, static_cast<std::uint8_t>('A' + (x + y) % 26), static_cast<std::uint8_t>(x));
  std::vector<std::uint8_t> whole(80 * 25 * 2);
  ASSERT_TRUE(rtl::getcells(1, 1, 80, 25, whole.data()));
  EXPECT_EQ(0, std::memcmp(whole.data(), pc::machine().video.visible_page(), whole.size()));

  std::uint8_t part[3 * 2 * 2];
  ASSERT_TRUE(rtl::getcells(10, 5, 12, 6, part));
  EXPECT_EQ(part[0], ch(10, 5));
  EXPECT_EQ(part[1], attr(10, 5));
  EXPECT_EQ(part[6], ch(10, 6));
  rtl::textmode(rtl::c80);  // a blank screen
  ASSERT_TRUE(rtl::putcells(40, 20, 42, 21, part));
  std::uint8_t back[sizeof part];
  ASSERT_TRUE(rtl::getcells(40, 20, 42, 21, back));
  EXPECT_EQ(0, std::memcmp(part, back, sizeof part));
  EXPECT_EQ(ch(40, 20), part[0]);
  EXPECT_EQ(attr(42, 21), part[11]);
  EXPECT_EQ(ch(39, 20), ' ');
  EXPECT_EQ(ch(43, 21), ' ');

  ASSERT_TRUE(rtl::putcells(1, 1, 80, 25, whole.data()));
  EXPECT_EQ(0, std::memcmp(whole.data(), pc::machine().video.visible_page(), whole.size()));

  // Rectangles that are empty or leave the screen copy nothing.
  EXPECT_FALSE(rtl::getcells(1, 1, 80, 26, part));
  EXPECT_FALSE(rtl::getcells(0, 1, 2, 1, part));
  EXPECT_FALSE(rtl::putcells(5, 1, 4, 1, part));
  EXPECT_FALSE(rtl::putcells(79, 1, 81, 1, part));
}

TEST_F(Output, CursorShapes) {
  rtl::setcursortype(rtl::CursorType::hidden);
  EXPECT_TRUE(pc::machine().video.cursor_shape().hidden());
  rtl::setcursortype(rtl::CursorType::solid);
  EXPECT_EQ(pc::machine().video.cursor_shape(), (pc::CursorShape{0, 7}));
  rtl::setcursortype(rtl::CursorType::underline);
  EXPECT_EQ(pc::machine().video.cursor_shape(), (pc::CursorShape{6, 7}));
}

TEST_F(Output, RandomSequenceIsTheSameOnEveryRunAndSpreadsOverColours) {
  std::vector<int> first;
  for (int i = 0; i < 2000; ++i) first.push_back(rtl::random_number());
  int colours[16] = {};
  for (const int v : first) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, rtl::random_max);
    ++colours[v % 16];
  }
  for (const int n : colours) EXPECT_GT(n, 2000 / 16 / 2);

  dos::start(host);
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(rtl::random_number(), first[i]) << i;
}

}  // namespace
