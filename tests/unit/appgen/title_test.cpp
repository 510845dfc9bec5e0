// The slides, the graphics title and the advertisement, frame by frame on the headless host.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "appgen_fixture.h"
#include "dos/program.h"
#include "rtl/console/console_lib.h"
#include "rtl/graphics/graphics_lib.h"

namespace appgen_test {
namespace {

using namespace std::chrono_literals;

// The headless host, keeping each frame as the program waits after drawing it.
class FrameHost : public host::HeadlessHost {
 public:
  struct Frame {
    std::chrono::nanoseconds at;
    std::vector<std::uint8_t> rows25;  // rows 1-25 of the visible page
  };
  void wait_until(std::chrono::nanoseconds t) override {
    pc::Video& v = pc::machine().video;
    if (v.text_mode()) {
      const std::uint8_t* p = v.visible_page();
      frames.push_back({now(), {p, p + 4000}});
    }
    host::HeadlessHost::wait_until(t);
  }
  std::vector<Frame> frames;
};

// The DOS screen the program finds: every row a letter of its own and a colour of its own, the
// cursor at column 11, row `cursor_row`, on a cell of attribute 9Eh (blink, yellow on blue).
int cursor_row = 6;
void dos_screen() {
  pc::Video& v = pc::machine().video;
  std::uint8_t* p = v.visible_page();
  for (int row = 0; row < v.rows(); ++row)
    for (int c = 0; c < 80; ++c) {
      p[(row * 80 + c) * 2] = static_cast<std::uint8_t>('A' + row % 26);
      p[(row * 80 + c) * 2 + 1] = static_cast<std::uint8_t>(0x10 + row % 7 + 1);
    }
  p[((cursor_row - 1) * 80 + 10) * 2 + 1] = 0x9E;
  v.set_cursor(0, {10, static_cast<std::uint8_t>(cursor_row - 1)});
}
std::vector<std::uint8_t> dos_rows() {
  const std::uint8_t* p = pc::machine().video.visible_page();
  return {p, p + 4000};
}

std::vector<std::uint8_t> blank_rows(int n, std::uint8_t attr) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < n * 80; ++i) {
    out.push_back(' ');
    out.push_back(attr);
  }
  return out;
}

class Slides : public ::testing::Test {
 protected:
  FrameHost host;
};

TEST_F(Slides, OutMovesTheDosScreenDownARowAFrameAndInBringsItBack) {
  std::vector<std::uint8_t> dos;
  cursor_row = 6;
  const int status = dos::run(
      [&] {
        dos_screen();
        dos = dos_rows();
        appgen::slidescr(1);
        rtl::textmode(rtl::c80);
        appgen::slidescr(2);
      },
      host, "appgen");
  ASSERT_EQ(status, 0);
  ASSERT_EQ(host.frames.size(), 60u);
  EXPECT_EQ(std::vector<std::uint8_t>(appgen::dosscr, appgen::dosscr + 4000), dos);
  EXPECT_EQ(appgen::savex, 11);
  EXPECT_EQ(appgen::savey, 6);
  // Out: frame i shows the first 26 - i rows on rows i to 25, above them blanks in the normal
  // attribute (the cursor's cell without its blink bit).
  for (int i = 1; i <= 30; ++i) {
    SCOPED_TRACE("out, frame " + std::to_string(i));
    const auto& f = host.frames[static_cast<std::size_t>(i - 1)];
    const int shown = std::max(0, 26 - i);
    auto want = blank_rows(25 - shown, 0x1E);
    want.insert(want.end(), dos.begin(), dos.begin() + shown * 160);
    EXPECT_EQ(f.rows25, want);
    EXPECT_EQ(f.at, std::chrono::milliseconds(25 * (i - 1)));
  }
  // In: frame n (30 down to 1) shows the first 26 - n rows on rows n to 25, above them what
  // the mode change left.
  for (int n = 30; n >= 1; --n) {
    SCOPED_TRACE("in, frame " + std::to_string(n));
    const auto& f = host.frames[static_cast<std::size_t>(30 + 30 - n)];
    const int shown = std::max(0, 26 - n);
    auto want = blank_rows(25 - shown, 0x07);
    want.insert(want.end(), dos.begin(), dos.begin() + shown * 160);
    EXPECT_EQ(f.rows25, want);
    EXPECT_EQ(f.at, std::chrono::milliseconds(25 * (30 + 30 - n)));
  }
  EXPECT_EQ(dos_rows(), dos);
  EXPECT_EQ(cursor(), std::make_pair(11, 6));
}

TEST_F(Slides, ATallerDosScreenSlidesItsTopRowsAndACursorBelowThemStaysHome) {
  std::vector<std::uint8_t> top25;
  cursor_row = 40;
  const int status = dos::run(
      [&] {
        pc::machine().video.set_mode(pc::mode_text80x50);
        dos_screen();
        top25 = dos_rows();
        appgen::slidescr(1);
        rtl::textmode(rtl::c80);
        appgen::slidescr(2);
      },
      host, "appgen");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(appgen::dosscr, appgen::dosscr + 4000), top25);
  EXPECT_EQ(appgen::savey, 40);
  EXPECT_EQ(dos_rows(), top25);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(Slides, OtherDirectionsDoNothing) {
  ASSERT_EQ(dos::run(
                [&] {
                  appgen::slidescr(0);
                  appgen::slidescr(3);
                  appgen::slidescr(-1);
                },
                host, "appgen"),
            0);
  EXPECT_TRUE(host.frames.empty());
}

// The advertisement, from the 80 x 50 screen the form leaves.
TEST(Advert, BothTextsTakeTheNextColourEveryPass) {
  host::HeadlessHost host;
  // The generator's colours: the run-time generator from a fresh boot.
  dos::start(host);
  std::vector<int> colours;
  for (int i = 0; i < 1000; ++i) colours.push_back(rtl::random_number() % 16);
  // Enough passes to take in one drawn in black on black.
  const std::size_t black =
      static_cast<std::size_t>(std::find(colours.begin(), colours.end(), 0) - colours.begin());
  ASSERT_LT(black, colours.size());
  std::size_t count;
  count = std::max<std::size_t>(30, black + 2);

  struct Pass {
    std::chrono::nanoseconds at;
    std::string prompt, credit;
    std::vector<std::uint8_t> attrs;
  };
  std::vector<Pass> passes;
  passes.clear();
  host.hook_interval = 0ns;
  host.on_wait = [&] {
    Pass p{host.now(), text_at(33, 48, 47), text_at(70, 78, 50), {}};
    for (int c = 33; c <= 48; ++c) p.attrs.push_back(attr_at(c, 47));
    for (int c = 70; c <= 78; ++c) p.attrs.push_back(attr_at(c, 50));
    passes.push_back(p);
    if (passes.size() == count) host.press(pc::key::f1);  // an extended key ends it, whole
  };
  bool left_over = true;
  const int status = dos::run(
      [&] {
        rtl::textmode(rtl::c4350);
        rtl::textcolor(15);
        rtl::window(11, 6, 68, 22);
        appgen::advert();
        left_over = rtl::kbhit();
      },
      host, "appgen");
  ASSERT_EQ(status, 0);
  ASSERT_GE(passes.size(), count);  // and the key test after it
  EXPECT_FALSE(left_over);
  EXPECT_EQ(passes[0].prompt, std::string(16, ' '));
  for (std::size_t k = 1; k < count; ++k) {
    SCOPED_TRACE("pass " + std::to_string(k));
    EXPECT_EQ(passes[k].prompt, "Press any key...");
    EXPECT_EQ(passes[k].credit, appgen::credit);
    EXPECT_EQ(passes[k].attrs,
              std::vector<std::uint8_t>(25, static_cast<std::uint8_t>(colours[k - 1])));
    EXPECT_EQ(passes[k].at - passes[k - 1].at, 10ms);
  }
  // The rest of the screen is the advertisement; the cursor is hidden.
  const std::uint8_t* page = pc::machine().video.visible_page();
  for (int row = 1; row <= 50; ++row) {
    for (int c = 1; c <= 80; ++c) {
      const bool text = (row == 47 && c >= 33 && c <= 48) || (row == 50 && c >= 70 && c <= 78);
      if (text) continue;
      const int i = ((row - 1) * 80 + c - 1) * 2;
      ASSERT_EQ(page[i], appgen::adscr[i]) << row << "," << c;
      ASSERT_EQ(page[i + 1], appgen::adscr[i + 1]) << row << "," << c;
    }
  }
  EXPECT_TRUE(pc::machine().video.cursor_shape().hidden());
}

TEST(AdvertScreen, TheLowerRowsAreBlankInWhiteOnBlack) {
  for (int row = 37; row <= 50; ++row)
    for (int c = 1; c <= 80; ++c) {
      const int i = ((row - 1) * 80 + c - 1) * 2;
      ASSERT_EQ(appgen::adscr[i], ' ') << row << "," << c;
      ASSERT_EQ(appgen::adscr[i + 1], 0x0F) << row << "," << c;
    }
}

// Graphics open, as the title has it before the pulse.
void open_graphics() {
  rtl::registerbgidriver(rtl::egavga_driver);
  rtl::registerbgifont(rtl::sansserif_font);
  int driver = rtl::vga, mode = rtl::vgahi;
  rtl::initgraph(&driver, &mode, "EGAVGA_driver");
}

class Pulse : public ::testing::Test {
 protected:
  host::HeadlessHost host;
};

TEST_F(Pulse, TheRingSwingsFromAHundredDownToOneAndBetweenOneAndSeventyFive) {
  std::vector<int> radii;
  std::vector<std::array<int, 3>> ring;  // on row 300: pixels at r, r+1, r+2 (or r-2)
  radii.clear();
  ring.clear();
  host.hook_interval = 0ns;
  host.on_wait = [&] {
    if (host.script_left() > 0 || radii.size() == 99 + 74 + 74 + 74 + 30) return;
    radii.push_back(appgen::r);
    ring.push_back({rtl::getpixel(300 + appgen::r, 300), rtl::getpixel(300 + appgen::r + 1, 300),
                    rtl::getpixel(300 + appgen::r + 2, 300)});
    if (radii.size() == 99 + 74 + 74 + 74 + 30) host.press(pc::key::from_ascii(' '));
  };
  bool left_over = true;
  ASSERT_EQ(dos::run(
                [&] {
                  open_graphics();
                  appgen::pulse();
                  left_over = rtl::kbhit();
                },
                host, "appgen"),
            0);
  std::vector<int> want;
  for (int v = 100; v >= 2; --v) want.push_back(v);
  for (int swing = 0; swing < 2; ++swing) {
    for (int v = 1; v <= 74; ++v) want.push_back(v);
    for (int v = 75; v >= 2; --v) want.push_back(v);
  }
  want.resize(radii.size());
  for (std::size_t i = 0; i < radii.size(); ++i) ASSERT_EQ(radii[i], want[i]) << "test " << i;
  EXPECT_FALSE(left_over);
  // The key came at a test in the shrink: the pulse ended there, no further step.
  EXPECT_EQ(appgen::r, radii.back());
  // Shrinking (after the step from r + 1): blue at r + 1 and r, black at r + 2.
  EXPECT_EQ(ring[50], (std::array<int, 3>{1, 1, 0}));
  // Growing (after the step from r - 1): blue at r - 1 and r, black at r - 2; on row 300 the
  // pixels out from r are those of the last shrink, already black again.
  EXPECT_EQ(rtl::getpixel(300 + 40, 300), 0);
  ring.clear();
}

TEST_F(Pulse, AKeyWhileGrowingEndsItAfterTheStep) {
  int at_key = 0;
  int grow_polls = 0;
  grow_polls = 0;
  host.hook_interval = 0ns;
  host.on_wait = [&] {
    // The 99 tests of the first shrink, then the grow phase.
    if (++grow_polls == 99 + 20) {
      at_key = appgen::r;
      host.press(pc::key::enter);
    }
  };
  ASSERT_EQ(dos::run(
                [&] {
                  open_graphics();
                  appgen::pulse();
                },
                host, "appgen"),
            0);
  EXPECT_EQ(at_key, 20);
  EXPECT_EQ(appgen::r, 20);
  // The ring as the step that grew it to 20 left it: blue at 19 and 20, black at 18.
  EXPECT_EQ(rtl::getpixel(300 + 20, 300), 1);
  EXPECT_EQ(rtl::getpixel(300 + 19, 300), 1);
  EXPECT_EQ(rtl::getpixel(300 + 18, 300), 0);
}

TEST_F(Pulse, AKeyBeforeItStartsEndsItAtOnceWithNothingDrawn) {
  host.press(pc::key::from_ascii('q'));
  bool left_over = true;
  ASSERT_EQ(dos::run(
                [&] {
                  open_graphics();
                  appgen::pulse();
                  left_over = rtl::kbhit();
                },
                host, "appgen"),
            0);
  EXPECT_EQ(appgen::r, 100);
  EXPECT_FALSE(left_over);
  for (std::uint8_t p : pc::machine().video.framebuffer()) ASSERT_EQ(p, 0);
}

// The title's still picture: the credit and the logo.
class TitlePicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static host::HeadlessHost host;
    ASSERT_EQ(dos::run(
                  [&] {
                    open_graphics();
                    appgen::drawcredit();
                    appgen::drawlogo();
                  },
                  host, "appgen"),
              0);
    const auto fb = pc::machine().video.framebuffer();
    picture.assign(fb.begin(), fb.end());
  }
  static int px(int x, int y) { return picture[static_cast<std::size_t>(y * 640 + x)]; }
  static inline std::vector<std::uint8_t> picture;
};

TEST_F(TitlePicture, TheTitleLineIsWhiteAboveTheCredit) {
  int white = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (px(x, y) == 15) {
        ++white;
        ASSERT_LT(y, 60) << x;
        ASSERT_GE(x, 5);
      }
  EXPECT_GT(white, 500);
}

TEST_F(TitlePicture, TheLettersAreCrossHatchedInLightBlueOnBlack) {
  const std::uint8_t hatch[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  // Inside the stem of the first letter and the lower bar of the last.
  struct Area {
    int x0, y0, x1, y1;
  };
  for (const Area& a : {Area{105, 95, 124, 193}, Area{490, 173, 565, 193}}) {
    for (int y = a.y0; y <= a.y1; ++y)
      for (int x = a.x0; x <= a.x1; ++x) {
        const bool set = (hatch[y % 8] & (0x80 >> (x % 8))) != 0;
        ASSERT_EQ(px(x, y), set ? 9 : 0) << x << "," << y;
      }
  }
}

TEST_F(TitlePicture, CountersAreBlackInsideLightGreyOutlines) {
  using appgen::credit4;
  using appgen::credit6;
  // The corners and the straight side of each counter are outline; its middle is black.
  for (const std::int16_t* c : {credit4, credit6})
    for (int i = 0; i < 3; ++i) EXPECT_EQ(px(c[2 * i], c[2 * i + 1]), 7);
  for (int y = credit4[1] + 1; y < credit4[5]; ++y) EXPECT_EQ(px(credit4[0], y), 7) << y;
  for (int x = credit6[4] + 1; x < credit6[2]; ++x) EXPECT_EQ(px(x, credit6[3]), 7) << x;
  const int cx4 = (credit4[0] + credit4[2] + credit4[4]) / 3;
  const int cy4 = (credit4[1] + credit4[3] + credit4[5]) / 3;
  const int cx6 = (credit6[0] + credit6[2] + credit6[4]) / 3;
  const int cy6 = (credit6[1] + credit6[3] + credit6[5]) / 3;
  for (int d = -3; d <= 3; ++d) {
    EXPECT_EQ(px(cx4 + d, cy4), 0);
    EXPECT_EQ(px(cx6 + d, cy6), 0);
  }
  // The letters' own outlines are light grey too.
  EXPECT_EQ(px(appgen::credit1[0], appgen::credit1[1]), 7);
  EXPECT_EQ(px(appgen::credit7[2], appgen::credit7[3]), 7);
}

TEST_F(TitlePicture, CreditPolygonsAreClosedAndInTheirBox) {
  struct List {
    const std::int16_t* points;
    int count;
  };
  const List lists[] = {{appgen::credit1, 9}, {appgen::credit2, 11}, {appgen::credit3, 10},
                        {appgen::credit4, 4}, {appgen::credit5, 6},  {appgen::credit6, 4},
                        {appgen::credit7, 15}};
  int total = 0;
  for (const List& l : lists) {
    total += l.count;
    EXPECT_EQ(l.points[0], l.points[2 * l.count - 2]);
    EXPECT_EQ(l.points[1], l.points[2 * l.count - 1]);
    for (int i = 0; i < l.count; ++i) {
      EXPECT_GE(l.points[2 * i], 70);
      EXPECT_LE(l.points[2 * i], 570);
      EXPECT_GE(l.points[2 * i + 1], 60);
      EXPECT_LE(l.points[2 * i + 1], 200);
    }
  }
  EXPECT_EQ(total, 59);
  EXPECT_EQ(std::strlen(appgen::titlestr), 54u);
  EXPECT_EQ(std::strlen(appgen::credit), 9u);
  EXPECT_EQ(std::strlen(appgen::boardphone), 14u);
}

TEST_F(TitlePicture, TheLogoIsGreenInItsFourCellsWithBlackDetails) {
  struct Cell {
    int x0, x1;
  };
  const Cell cells[] = {{40, 130}, {140, 220}, {400, 480}, {500, 590}};
  int in_cell[4] = {0, 0, 0, 0};
  for (int y = 200; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int p = px(x, y);
      ASSERT_TRUE(p == 0 || p == 2) << x << "," << y;
      if (p != 2) continue;
      bool inside = false;
      for (int i = 0; i < 4; ++i)
        if (x >= cells[i].x0 && x <= cells[i].x1 && y >= 250 && y <= 400) {
          ++in_cell[i];
          inside = true;
        }
      ASSERT_TRUE(inside) << x << "," << y;
    }
  for (int n : in_cell) EXPECT_GT(n, 3000);
  // The pulse's widest ring (100 by 75 around (300, 300)) runs clear of the letters.
  for (int y = 220; y <= 380; ++y)
    for (int x = 195; x <= 405; ++x) {
      const double dx = (x - 300) / 101.0, dy = (y - 300) / 76.0;
      if (dx * dx + dy * dy <= 1.0) {
        ASSERT_EQ(px(x, y), 0) << x << "," << y;
      }
    }
  // Black strokes inside the letters: U's inner stroke, Z's and K's cuts.
  EXPECT_EQ(px(170, 300), 0);
  EXPECT_EQ(px(150, 300), 2);
  EXPECT_EQ(px(190, 300), 2);
  EXPECT_EQ(px(535, 325), 0);
  EXPECT_EQ(px(40, 340), 0);
  EXPECT_EQ(px(60, 300), 2);
}

}  // namespace
}  // namespace appgen_test
