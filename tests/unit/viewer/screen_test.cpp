// Scrolling, screen save and the screen effects: wipe, banded scroll-out, closing screen.
#include <array>
#include <string>
#include <vector>

#include "viewer_fixture.h"

namespace viewer_test {
namespace {

using ScreenTest = ViewerTest;

// A recognisable 80 × 25 image: every cell differs from its neighbours and none is zero.
std::array<std::uint8_t, 4000> test_image() {
  std::array<std::uint8_t, 4000> img{};
  for (int i = 0; i < 2000; ++i) {
    // Characters repeat every 90 cells and attributes every 127, so no two of the 2000 cells hold
    // the same pair: cell 90 has the character of cell 0 but attribute 91. Both bytes stay in 1 to
    // 127.
    img[i * 2] = static_cast<std::uint8_t>(0x21 + i % 90);
    img[i * 2 + 1] = static_cast<std::uint8_t>(1 + i % 127);
  }
  return img;
}

TEST_F(ScreenTest, SavescrCopiesTheRectangleRowByRow) {
  fill_pattern();
  std::uint8_t* row = viewer::savescr(0, 24, 79, 24);
  EXPECT_EQ(std::memcmp(row, page() + 24 * 160, 160), 0);
  EXPECT_EQ(dos::heap().in_use(), 160u);
  dos::heap_free(row);

  std::uint8_t* box = viewer::savescr(10, 2, 12, 3);  // 3 × 2 cells
  const std::uint8_t want[] = {
      cell(10, 2).ch, cell(10, 2).attr, cell(11, 2).ch, cell(11, 2).attr,
      cell(12, 2).ch, cell(12, 2).attr, cell(10, 3).ch, cell(10, 3).attr,
      cell(11, 3).ch, cell(11, 3).attr, cell(12, 3).ch, cell(12, 3).attr,
  };
  EXPECT_EQ(std::memcmp(box, want, sizeof want), 0);
  dos::heap_free(box);
}

// What a run of `entry` ends with: the exit status and the row the cursor was on.
struct Ending {
  int status;
  std::string message;
};

Ending run_until_exit(WatchedHost& host, void (*entry)()) {
  const int status = dos::run(entry, host, "viewer");
  const std::uint8_t* p = pc::far(0xB800, 0);
  std::string row;
  // The message is found through the cursor, so this works only while the program leaves the
  // cursor on the row it wrote; trailing blanks are cut off below.
  for (int x = 0; x < 80; ++x) row += static_cast<char>(p[(viewer::cursor_a[1] * 80 + x) * 2]);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return {status, row};
}

TEST_F(ScreenTest, SavescrOfNothingEndsTheProgramWithTheMessage) {
  const Ending e = run_until_exit(host, [] {
    viewer::botline = 24;
    viewer::curattr = 0x0C;
    viewer::goxy(0, 3);
    // The right column lies left of the left one, so the width is 9 - 10 + 1 = 0 and the request
    // is for 0 bytes, which counts as a failed allocation.
    viewer::savescr(10, 5, 9, 5);
    viewer::goxy(0, 0);  // not reached
  });
  EXPECT_EQ(e.status, 255);
  EXPECT_EQ(e.message, "Unable to allocate memory: (x0 bytes)");
  EXPECT_EQ(cell(0, 3).attr, 0x0C) << "written in curattr";
}

TEST_F(ScreenTest, SavescrEndsTheProgramWhenTheHeapIsSpent) {
  const Ending e = run_until_exit(host, [] {
    dos::heap().set_budget(100);
    viewer::botline = 24;
    viewer::curattr = 7;
    viewer::goxy(0, 0);
    viewer::savescr(0, 24, 79, 24);
  });
  EXPECT_EQ(e.status, 255);
  EXPECT_EQ(e.message, "Unable to allocate memory: (x160 bytes)");
}

TEST_F(ScreenTest, ScrollUpZeroBlanksInAttribute7WhateverCurattrIs) {
  fill_pattern();
  viewer::curattr = 0x4E;
  viewer::goxy(33, 11);
  viewer::scroll_up(0);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      ASSERT_EQ(cell(x, y).ch, ' ');
      ASSERT_EQ(cell(x, y).attr, 0x07);
    }
  EXPECT_EQ(cursor(), std::make_pair(33, 11));
}

TEST_F(ScreenTest, ScrollUpMovesRowsZeroToBotline) {
  fill_pattern();
  const Cell was = cell(4, 5);
  viewer::scroll_up(2);
  EXPECT_EQ(cell(4, 3).ch, was.ch);
  // Moving rows 0 to 24 up by 2 leaves rows 23 and 24 to be blanked; row 23 is the first of them.
  EXPECT_EQ(cell(4, 23).ch, ' ');
  EXPECT_EQ(cell(4, 23).attr, 0x07);
}

TEST_F(ScreenTest, FlickerBringsTheImageOnInTheStatedTimeAndShowsPage0) {
  struct Case {
    int dlay;
    std::chrono::milliseconds takes;
  };
  const auto img = test_image();
  // The effect waits 160 times, twice in each of its 80 steps, so 15 ms a wait makes 2400 ms and
  // 10 ms makes 1600 ms.
  for (const Case c : {Case{15, 2400ms}, Case{10, 1600ms}}) {
    fill_pattern();
    const auto start = now();
    viewer::flicker(img.data(), 25, static_cast<std::int16_t>(c.dlay));
    EXPECT_EQ(now() - start, c.takes);
    EXPECT_EQ(active_page(), 0);
    EXPECT_EQ(std::memcmp(page(0), img.data(), 4000), 0);
    EXPECT_EQ(std::memcmp(page(1), img.data(), 4000), 0);
    EXPECT_EQ(std::memcmp(page(2), img.data(), 4000), 0);
  }
}

TEST_F(ScreenTest, FlickerFramesEnterFromBothEdges) {
  const auto img = test_image();
  int waits = 0;
  int checked = 0;
  host.on_delay = [&](std::chrono::nanoseconds) {
    ++waits;
    // Wait 2k-1 follows page 1 of step k, wait 2k page 2 of step k.
    const int k = (waits + 1) / 2;
    // Steps 1, 7 and 79 stand for the whole run; with two pages each they give the 6 checks
    // counted at the end.
    if (k != 1 && k != 7 && k != 79) return;
    const bool p1 = waits % 2 == 1;
    ASSERT_EQ(active_page(), p1 ? 1 : 2);
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) {
        const Cell got = cell(x, y, p1 ? 1 : 2);
        int from = -1;  // image column shown here, or none
        // Page 1 brings the image in from the left, its right edge first: at step 7 columns 0 to 6
        // show image columns 73 to 79. Page 2 mirrors this from the right, where columns 73 to 79
        // show image columns 0 to 6.
        if (p1 && x < k) from = 80 - k + x;
        if (!p1 && x >= 80 - k) from = x - (80 - k);
        // Cells the image has not reached hold two zero bytes, not a space in attribute 7.
        const std::uint8_t ch = from < 0 ? 0 : img[(y * 80 + from) * 2];
        const std::uint8_t at = from < 0 ? 0 : img[(y * 80 + from) * 2 + 1];
        ASSERT_EQ(got.ch, ch) << "step " << k << " page " << (p1 ? 1 : 2) << " " << x << "," << y;
        ASSERT_EQ(got.attr, at) << "step " << k << " " << x << "," << y;
      }
    ++checked;
  };
  viewer::flicker(img.data(), 25, 15);
  EXPECT_EQ(waits, 160);
  EXPECT_EQ(checked, 6);
}

TEST_F(ScreenTest, FlickerOfFewerRowsLeavesTheRestBlack) {
  fill_pattern();
  const auto img = test_image();
  viewer::flicker(img.data(), 10, 1);
  EXPECT_EQ(std::memcmp(page(0), img.data(), 10 * 160), 0);
  for (int i = 10 * 160; i < 4000; ++i) ASSERT_EQ(page(0)[i], 0) << i;
}

TEST_F(ScreenTest, PhaseoutMovesFourBandsAndEndsBlank) {
  fill_pattern();
  // Taken before the run: the bands that move up are sampled on row 1 and those that move down on
  // row 0, so after one step each has landed on the other row.
  const Cell up = cell(5, 1), down = cell(25, 0), up2 = cell(45, 1), down2 = cell(65, 0);
  int waits = 0;
  host.on_delay = [&](std::chrono::nanoseconds) {
    if (++waits != 1) return;
    EXPECT_EQ(cell(5, 0).ch, up.ch) << "columns 0-19 move up";
    EXPECT_EQ(cell(25, 1).ch, down.ch) << "columns 20-39 move down";
    EXPECT_EQ(cell(45, 0).ch, up2.ch) << "columns 40-59 move up";
    EXPECT_EQ(cell(65, 1).ch, down2.ch) << "columns 60-79 move down";
    EXPECT_EQ(cell(25, 0).attr, 0x07);
  };
  viewer::curattr = 0x5A;
  const auto start = now();
  viewer::phaseout();
  // 25 steps, one for each row, at 7 ms each.
  EXPECT_EQ(now() - start, 175ms);
  EXPECT_EQ(waits, 25);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      ASSERT_EQ(cell(x, y).ch, ' ') << x << "," << y;
      ASSERT_EQ(cell(x, y).attr, 0x07) << x << "," << y;
    }
}

TEST_F(ScreenTest, OverlayDrawsOnlyCellsWithAByteIn1To127) {
  struct Case {
    std::uint8_t ch, attr;
    bool drawn;
  };
  // A cell is drawn when either byte is above 0 as a signed number, and then both bytes are
  // copied: 0x41 with attribute 0 is drawn in attribute 0, while 0x80 with 0x80 leaves the screen
  // as it was.
  const Case cases[] = {
      {0x00, 0x00, false}, {0x20, 0x01, true},  {0xDB, 0x04, true},  {0x41, 0x00, true},
      {0x80, 0x80, false}, {0xFF, 0x9F, false}, {0x00, 0x7F, true},  {0xC4, 0x00, false},
      {0x7F, 0xFF, true},  {0x80, 0x00, false}, {0x00, 0x80, false},
  };
  fill_pattern();
  std::vector<std::uint8_t> buf;
  for (const Case& c : cases) {
    buf.push_back(c.ch);
    buf.push_back(c.attr);
  }
  // The length is in bytes and the start is a byte offset into the page. Ten of the eleven cells
  // fill columns 70 to 79 of row 3 and the last falls on column 0 of row 4.
  viewer::overlay(buf.data(), static_cast<std::int16_t>(buf.size()), 3 * 160 + 70 * 2);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // From column 70 of row 3 the block runs on into row 4.
    const int at = 3 * 80 + 70 + static_cast<int>(i);
    const Cell got = cell(at % 80, at / 80);
    const Cell before = untouched_cell(at % 80, at / 80);
    const Case& c = cases[i];
    EXPECT_EQ(got.ch, c.drawn ? c.ch : before.ch) << i;
    EXPECT_EQ(got.attr, c.drawn ? c.attr : before.attr) << i;
  }
}

TEST_F(ScreenTest, ClosedownLaysTheCreditsOverTheLogoOnABlankScreen) {
  fill_pattern();
  viewer::goxy(12, 7);
  viewer::curattr = 0x3F;
  viewer::closedown();
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      // The logo covers 17 rows from row 4 and the credits 5 rows from row 18, so they share rows
      // 18 to 20.
      const std::uint8_t* logo =
          y >= 4 && y <= 20 ? &viewer::closes[((y - 4) * 80 + x) * 2] : nullptr;
      const std::uint8_t* credit =
          y >= 18 && y <= 22 ? &viewer::lword[((y - 18) * 80 + x) * 2] : nullptr;
      auto shows = [](const std::uint8_t* c) {
        return c != nullptr &&
               (static_cast<std::int8_t>(c[0]) > 0 || static_cast<std::int8_t>(c[1]) > 0);
      };
      std::uint8_t ch = ' ', attr = 0x07;
      if (shows(logo)) {
        ch = logo[0];
        attr = logo[1];
      }
      // Tested after the logo, so a drawn credit cell wins on the shared rows.
      if (shows(credit)) {
        ch = credit[0];
        attr = credit[1];
      }
      ASSERT_EQ(cell(x, y).ch, ch) << x << "," << y;
      ASSERT_EQ(cell(x, y).attr, attr) << x << "," << y;
    }
  EXPECT_EQ(cursor(), std::make_pair(12, 7));
}

TEST(ScreenAssets, ClosingBlocksHaveOnlyTransparentOrDrawableCells) {
  auto check = [](const std::uint8_t* block, int bytes, bool credit) {
    int drawn = 0;
    for (int i = 0; i < bytes; i += 2) {
      const std::uint8_t ch = block[i], attr = block[i + 1];
      if (ch == 0 && attr == 0) continue;
      ++drawn;
      // An attribute in this range is positive as a signed byte, so the cell passes the overlay
      // test whatever its character, even one above 127.
      EXPECT_GE(attr, 1) << i;
      EXPECT_LE(attr, 127) << i;
      if (credit) {
        EXPECT_EQ(attr, 1) << i;
      }
    }
    // Keeps an all-transparent block from passing unnoticed.
    EXPECT_GT(drawn, 0);
  };
  check(viewer::closes, 2720, false);
  check(viewer::lword, 800, true);
}

}  // namespace
}  // namespace viewer_test
