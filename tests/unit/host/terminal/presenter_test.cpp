// The presenter's output, fed to libvterm, must give exactly the cells of video memory.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <tuple>

#include "host/terminal/terminal_presenter.h"
#include "host/text_colors.h"
#include "pc/cp437.h"
#include "pc/video.h"
#include "vterm_oracle.h"

namespace {

using host::ColorMode;

// Cells per row of video memory, used to turn a cell index into row and column. The terminal's own
// width is separate: the parameterised tests run the same picture at 80 and at 132.
constexpr int columns = host::text_columns;

// Text video memory: cell i has its character at byte 2i and its attribute at 2i + 1. It has room
// for the tallest text mode, so one buffer serves both 25 and 50 rows, and it starts as spaces
// with attribute 07h, grey on black.
struct Cells {
  std::array<std::uint8_t, columns * host::max_text_rows * 2> bytes{};
  Cells() {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      bytes[i] = ' ';
      bytes[i + 1] = 0x07;
    }
  }
  // `i` is row * columns + column. It is not range-checked, so callers keep it below columns *
  // max_text_rows.
  void set(int i, std::uint8_t ch, std::uint8_t attr) {
    bytes[static_cast<std::size_t>(2 * i)] = ch;
    bytes[static_cast<std::size_t>(2 * i + 1)] = attr;
  }
  const std::uint8_t* data() const { return bytes.data(); }
};

// Capabilities not named here keep their defaults; a test that needs another one changed sets it
// on the result.
host::TerminalCaps caps_for(host::ColorMode mode, bool synchronized = false) {
  host::TerminalCaps caps;
  caps.colors = mode;
  caps.synchronized_update = synchronized;
  return caps;
}

// Whether the terminal's colour `got` is PC colour `pc_color` as `mode` writes it.
bool same_color(const VTermColor& got, int pc_color, host::ColorMode mode, bool bold) {
  // The palette entry is packed as RRGGBB, red in bits 16 to 23. The other modes compare palette
  // indices instead, for which a plain RGB colour from the terminal fails.
  const std::uint32_t rgb = pc::vga_palette[static_cast<std::size_t>(pc_color)];
  switch (mode) {
    case host::ColorMode::direct:
      return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == (rgb >> 16 & 0xFF) &&
             got.rgb.green == (rgb >> 8 & 0xFF) && got.rgb.blue == (rgb & 0xFF);
    case host::ColorMode::indexed256:
      return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == host::nearest_256(rgb);
    case host::ColorMode::ansi16:
      // The PC has blue in bit 0 and red in bit 2, ANSI the other way round, so the low three bits
      // are mapped and the bright half is added after. PC yellow, 14, is 6 with the bright bit: 6
      // maps to 3, and 3 + 8 gives index 11.
      return VTERM_COLOR_IS_INDEXED(&got) &&
             got.indexed.idx == host::ansi_color(pc_color & 7) + (pc_color >= 8 ? 8 : 0);
    case host::ColorMode::ansi16_bold:
      // Here the index stays within 0 to 7 and brightness is carried by bold, so both must agree:
      // a right hue with the wrong weight fails.
      return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == host::ansi_color(pc_color & 7) &&
             bold == (pc_color >= 8);
  }
  return false;
}

// Every cell of the terminal against video memory: glyph, foreground, background. A blank
// (space, NUL, FFh) looks the same whatever its foreground and whichever blank it is, except
// under the cursor (`cursor_cell`, -1 when hidden), which takes its cell's foreground.
testing::AssertionResult shows(const Vterm& vt, const Cells& cells, int rows, bool blink_visible,
                               host::ColorMode mode, int cursor_cell = -1) {
  for (int i = 0; i < rows * columns; ++i) {
    std::uint8_t ch = cells.bytes[static_cast<std::size_t>(2 * i)];
    const std::uint8_t attr = cells.bytes[static_cast<std::size_t>(2 * i + 1)];
    // Attribute bit 7 is blink. In the hidden phase the cell must look like a space on its own
    // background: an 'A' with attribute 97h becomes a blank on blue, since 97h >> 4 & 7 is 1.
    if ((attr & 0x80) && !blink_visible) ch = ' ';
    const VTermScreenCell c = vt.cell(i / columns, i % columns);
    const char32_t want = pc::cp437_to_unicode(ch);
    // Under the cursor this is false even for a blank, so there the exact glyph and the foreground
    // are both checked.
    const bool blank = (ch == 0x00 || ch == 0x20 || ch == 0xFF) && i != cursor_cell;
    const bool glyph_ok =
        c.chars[0] == want || (blank && (c.chars[0] == U' ' || c.chars[0] == U'\u00A0'));
    const bool fg_ok = blank || same_color(c.fg, attr & 0x0F, mode, c.attrs.bold != 0);
    // The background has three bits, so it is at most 7 and passing false for bold satisfies the
    // bold mode's check as well.
    const bool bg_ok = same_color(c.bg, attr >> 4 & 0x07, mode, false);
    // A second character in the cell would be a combining mark. Blink, reverse and underline must
    // be off because the blink phase is drawn by repainting and colours are compared as set, not
    // as swapped.
    if (!glyph_ok || !fg_ok || !bg_ok || c.chars[1] != 0 || c.attrs.blink || c.attrs.reverse ||
        c.attrs.underline)
      return testing::AssertionFailure()
             << "cell (" << i / columns << ", " << i % columns << ") of byte " << int{ch}
             << " attribute " << int{attr} << ": terminal has U+" << std::hex
             << static_cast<std::uint32_t>(c.chars[0]) << (fg_ok ? "" : ", wrong foreground")
             << (bg_ok ? "" : ", wrong background");
  }
  return testing::AssertionSuccess();
}

// Bytes other than Esc, CR and LF below 20h, or DEL, would be video memory reaching the
// terminal as controls.
bool only_safe_controls(const std::string& out) {
  for (const char c : out) {
    // Where char is signed, the UTF-8 bytes from 80h up would be negative and count as controls
    // without this cast.
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != 0x1B && b != '\r' && b != '\n') || b == 0x7F) return false;
  }
  return true;
}

// The parameters are the colour mode and the terminal's width. The mode goes both to the presenter
// and to the comparison, so the two must be given the same one.
class PresenterInColors : public testing::TestWithParam<std::tuple<host::ColorMode, int>> {
 protected:
  host::ColorMode mode() const { return std::get<0>(GetParam()); }
  int terminal_columns() const { return std::get<1>(GetParam()); }
};

TEST_P(PresenterInColors, ShowsAll256CharactersInAll256Attributes) {
  Vterm vt(25, terminal_columns());
  host::Presenter presenter(caps_for(mode()), terminal_columns());
  const host::TerminalCursor hidden;
  const int cells_per_screen = 25 * columns;
  // The low byte of a combination is the character, the high byte the attribute. With 80 columns a
  // screen holds 2000 of the 65536, which takes 33 screens; the last starts at 64000 and its final
  // 464 cells wrap round to combination 0. Presenter and terminal are kept throughout, so later
  // screens are painted over earlier ones.
  for (int first = 0; first < 65536; first += cells_per_screen) {
    Cells cells;
    for (int i = 0; i < cells_per_screen; ++i) {
      const int combo = (first + i) % 65536;
      cells.set(i, static_cast<std::uint8_t>(combo & 0xFF), static_cast<std::uint8_t>(combo >> 8));
    }
    // The second pass changes nothing but the blink phase, so what differs on screen is the cells
    // with attribute bit 7 set, combinations 32768 and up.
    for (const bool blink_visible : {true, false}) {
      std::string out;
      presenter.frame(cells.data(), 25, blink_visible, hidden, out);
      ASSERT_TRUE(only_safe_controls(out));
      vt.feed(out);
      ASSERT_TRUE(shows(vt, cells, 25, blink_visible, mode()))
          << "screen from combination " << first;
    }
  }
}

TEST_P(PresenterInColors, FollowsManyRandomChangesAsDiffs) {
  Vterm vt(50, terminal_columns());
  host::Presenter presenter(caps_for(mode(), true), terminal_columns());
  // The seed is fixed and the standard fixes this generator's output, so a failing frame number
  // can be reproduced. `pick` gives 0 to n - 1 and needs a positive n.
  std::mt19937 random(20240601);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Cells cells;
  int rows = 25;
  host::TerminalCursor cursor;
  for (int frame = 0; frame < 400; ++frame) {
    // The height changes at frames 99, 199, 299 and 399. The terminal keeps its 50 rows; in 25-row
    // stretches only the upper 25 are compared.
    if (frame % 100 == 99) rows = rows == 25 ? 50 : 25;
    // About a quarter of the frames change up to 1999 places, the rest 0 to 11, so large repaints,
    // small diffs and frames without a memory change all occur.
    const int changes = pick(4) == 0 ? pick(2000) : pick(12);
    for (int n = 0; n < changes; ++n) {
      // Runs of one attribute, as art has them, and single cells.
      const int at = pick(rows * columns);
      const int run = pick(3) == 0 ? pick(20) + 1 : 1;
      const auto attr = static_cast<std::uint8_t>(pick(256));
      // Blanks often, which look alike whatever their foreground and byte.
      const std::uint8_t blanks[] = {0x00, 0x20, 0xFF};
      for (int i = at; i < at + run && i < rows * columns; ++i)
        cells.set(i, pick(3) == 0 ? blanks[pick(3)] : static_cast<std::uint8_t>(pick(256)), attr);
    }
    cursor.visible = pick(3) != 0;
    cursor.block = pick(2) == 0;
    cursor.row = pick(rows);
    cursor.column = pick(columns);
    // The phase flips every seven frames: shown in 0 to 6, hidden in 7 to 13. Flips thus coincide
    // with changes to memory and cursor.
    const bool blink_visible = frame / 7 % 2 == 0;
    std::string out;
    presenter.frame(cells.data(), rows, blink_visible, cursor, out);
    ASSERT_TRUE(only_safe_controls(out));
    vt.feed(out);
    ASSERT_TRUE(shows(vt, cells, rows, blink_visible, mode(),
                      cursor.visible ? cursor.row * columns + cursor.column : -1))
        << "after frame " << frame;
    ASSERT_EQ(vt.cursor_visible, cursor.visible) << "after frame " << frame;
    // Position and shape are left unchecked while the cursor is hidden, as it may then rest
    // wherever painting ended.
    if (cursor.visible) {
      ASSERT_EQ(vt.cursor().row, cursor.row) << "after frame " << frame;
      ASSERT_EQ(vt.cursor().col, cursor.column) << "after frame " << frame;
      ASSERT_EQ(vt.cursor_shape,
                cursor.block ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE);
    }
  }
}

// Four modes by two widths, eight runs of each test. With rows 80 cells wide, a glyph in the last
// column of an 80-column terminal leaves the cursor waiting to wrap, while at 132 columns it
// simply moves on.
INSTANTIATE_TEST_SUITE_P(
    Modes, PresenterInColors,
    testing::Combine(testing::Values(host::ColorMode::direct, host::ColorMode::indexed256,
                                     host::ColorMode::ansi16, host::ColorMode::ansi16_bold),
                     testing::Values(80, 132)));

TEST(Presenter, WritesNothingWhenNothingChanged) {
  host::Presenter presenter(caps_for(host::ColorMode::direct, true), 80);
  Cells cells;
  cells.set(5, 'x', 0x1E);
  const host::TerminalCursor cursor{true, false, 3, 4};
  std::string out;
  presenter.frame(cells.data(), 25, true, cursor, out);
  // Without this, a presenter that wrote nothing at all would pass.
  ASSERT_FALSE(out.empty());
  out.clear();
  presenter.frame(cells.data(), 25, true, cursor, out);
  EXPECT_EQ(out, "");
}

TEST(Presenter, SendsNoBlankThatLooksAsTheTerminalShowsItButUnderTheCursor) {
  host::Presenter presenter(caps_for(host::ColorMode::direct), 80);
  Cells cells;
  cells.set(0, ' ', 0x17);
  cells.set(1, 0x00, 0x17);
  cells.set(2, 0xFF, 0x97);  // blinking, and shown
  cells.set(3, 'A', 0x97);
  cells.set(4, 0xFF, 0x17);
  const host::TerminalCursor at_4{true, false, 0, 4};
  std::string out;
  presenter.frame(cells.data(), 25, false, at_4, out);
  // Other blanks, other foregrounds, the same background; a blank for the hidden A.
  cells.set(0, 0x00, 0x1E);
  cells.set(1, 0xFF, 0x14);
  cells.set(2, ' ', 0x1F);
  cells.set(3, ' ', 0x1A);
  out.clear();
  presenter.frame(cells.data(), 25, false, at_4, out);
  EXPECT_EQ(out, "");
  // Another background is seen; under the cursor, so is another foreground.
  cells.set(1, ' ', 0x24);
  cells.set(4, ' ', 0x1C);
  out.clear();
  presenter.frame(cells.data(), 25, false, at_4, out);
  // Cell 1 is red on green (24h). The cursor then skips cells 2 and 3, which still look the same,
  // and cell 4 is light red on blue (1Ch). Writing cell 4 moved the cursor on, so it is put back
  // at column 5, counted from 1.
  EXPECT_EQ(out,
            "\x1B[1;2H\x1B[38;2;170;0;0;48;2;0;170;0m \x1B[2C\x1B[38;2;255;85;85;48;2;0;0;170m "
            "\x1B[1;5H");
}

TEST(Presenter, PaintsAOneCellChangeAsPositionColourAndGlyph) {
  host::Presenter presenter(caps_for(host::ColorMode::direct), 80);
  Cells cells;
  const host::TerminalCursor hidden;
  std::string out;
  presenter.frame(cells.data(), 25, true, hidden, out);
  // Row 10, column 40 from zero, which the escape sequence counts from one as 11;41. The cursor is
  // hidden, so nothing follows the glyph.
  cells.set(10 * columns + 40, 0xDB, 0x1E);  // █ yellow on blue
  out.clear();
  presenter.frame(cells.data(), 25, true, hidden, out);
  EXPECT_EQ(out, "\x1B[11;41H\x1B[38;2;255;255;85;48;2;0;0;170m\u2588");
}

TEST(Presenter, NamesAColourOnlyWhereItChanges) {
  host::Presenter presenter(caps_for(host::ColorMode::ansi16), 80);
  Cells cells;
  // With 80 columns, cell 1000 is the middle of row 12, so the colour changes within a row as well
  // as persisting across row ends.
  for (int i = 0; i < 25 * columns; ++i) cells.set(i, 'a', i < 1000 ? 0x1F : 0x4E);
  std::string out;
  presenter.frame(cells.data(), 25, true, host::TerminalCursor{}, out);
  // The clear's reset, then the two colours.
  std::size_t sgr = 0;
  for (std::size_t at = out.find("\x1B["); at != std::string::npos;
       at = out.find("\x1B[", at + 1)) {
    // Takes the first of these letters as the sequence's final byte. A final byte that the
    // presenter writes but this list lacks would make the search run on into later output and
    // could miscount.
    const std::size_t end = out.find_first_of("ABCDHJKmhlq", at + 2);
    if (end != std::string::npos && out[end] == 'm') ++sgr;
  }
  EXPECT_EQ(sgr, 3u);
  // Attribute 1Fh is bright white, 90 + 7, on blue, which is 4 in ANSI order, hence 44. 4Eh below
  // is bright yellow, 90 + 3, on red, 40 + 1.
  EXPECT_NE(out.find("\x1B[97;44m"), std::string::npos);
  EXPECT_NE(out.find("\x1B[93;41m"), std::string::npos);
}

TEST(Presenter, ClearsOnlyForAFullRepaint) {
  host::Presenter presenter(caps_for(host::ColorMode::direct), 80);
  Cells cells;
  std::string out;
  presenter.frame(cells.data(), 25, true, host::TerminalCursor{}, out);
  EXPECT_NE(out.find("\x1B[2J"), std::string::npos);
  for (int i = 0; i < 25 * columns; i += 7) cells.set(i, '#', 0x2A);
  out.clear();
  presenter.frame(cells.data(), 25, true, host::TerminalCursor{}, out);
  // The message prints `erase + 1` to leave out the Esc, which would otherwise act on the terminal
  // running the test.
  for (const char* erase : {"\x1B[2J", "\x1B[K", "\x1B[0K", "\x1B[J", "\x1B[X"})
    EXPECT_EQ(out.find(erase), std::string::npos) << "diff frame erases with " << erase + 1;
  // Video memory is unchanged here, so the clear that follows comes from the invalidation alone.
  presenter.invalidate();
  out.clear();
  presenter.frame(cells.data(), 25, true, host::TerminalCursor{}, out);
  EXPECT_NE(out.find("\x1B[2J"), std::string::npos);
}

TEST(Presenter, WrapsALargeFrameInASynchronizedUpdateWhereOffered) {
  Cells cells;
  std::string with, without, small;
  host::Presenter(caps_for(host::ColorMode::direct, true), 80)
      .frame(cells.data(), 25, true, {}, with);
  host::Presenter(caps_for(host::ColorMode::direct, false), 80)
      .frame(cells.data(), 25, true, {}, without);
  EXPECT_TRUE(with.starts_with("\x1B[?2026h"));
  EXPECT_TRUE(with.ends_with("\x1B[?2026l"));
  EXPECT_EQ(without.find("2026"), std::string::npos);
  host::Presenter presenter(caps_for(host::ColorMode::direct, true), 80);
  // Brings the presenter up to date first; a new presenter's first frame is a full repaint and
  // would be wrapped.
  presenter.frame(cells.data(), 25, true, {}, small);
  cells.set(0, 'x', 0x07);
  small.clear();
  presenter.frame(cells.data(), 25, true, {}, small);
  EXPECT_EQ(small.find("2026"), std::string::npos) << "a one-cell frame comes whole anyway";
}

TEST(Presenter, LeavesTheCursorShapeAloneWhereTheTerminalHasNone) {
  host::TerminalCaps caps = caps_for(host::ColorMode::ansi16_bold);
  caps.cursor_shape = false;
  host::Presenter presenter(caps, 80);
  Cells cells;
  std::string out;
  presenter.frame(cells.data(), 25, true, host::TerminalCursor{true, true, 0, 0}, out);
  // A cursor shape sequence ends in a space and q. The cells are all spaces, so no text on screen
  // can produce that pair.
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_NE(out.find("\x1B[?25h"), std::string::npos);
}

TEST(PrintScreen, PutsTheRowsOntoTheNormalScreenInTheirColours) {
  Cells cells;
  // The attribute is kept below 128, so no cell has the blink bit set.
  for (int i = 0; i < 3 * columns; ++i)
    cells.set(i, static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i * 7 % 128));
  for (const host::ColorMode mode : {host::ColorMode::direct, host::ColorMode::ansi16_bold}) {
    Vterm vt(25, 80);
    // The 2 is the last row, counted from zero: three rows are printed, and the cursor ends at the
    // start of row 3.
    vt.feed(host::print_screen(cells.data(), 2, mode));
    EXPECT_TRUE(shows(vt, cells, 3, true, mode));
    EXPECT_EQ(vt.cursor().row, 3);
    EXPECT_EQ(vt.cursor().col, 0);
    const VTermScreenCell after = vt.cell(3, 0);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&after.bg)) << "colours reset at each line end";
  }
}

}  // namespace
