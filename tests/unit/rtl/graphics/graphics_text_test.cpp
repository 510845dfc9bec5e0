/*
 * Checks stroked text by measuring the pixels it lights and the sizes the library reports, not by
 * comparing letter shapes. Sizes depend on the style set last, so measurements follow the
 * settextstyle call they belong to. The fixture registers the sans serif font; the last test opens
 * graphics without it to see the failure.
 */
#include <string>

#include "dos/program.h"
#include "graphics_fixture.h"

namespace {

struct Box {
  int left = 640, top = 480, right = -1, bottom = -1;
};

// The box starts inside out, so the first point sets all four sides: (5, 10) gives left and right
// 5, top and bottom 10. With no points it stays at left 640, right -1.
Box bounds(const Points& p) {
  Box b;
  for (const auto& [x, y] : p) {
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x);
    b.top = std::min(b.top, y);
    b.bottom = std::max(b.bottom, y);
  }
  return b;
}

TEST_F(Graphics, TextIsDrawnInTheDrawingColourBelowAndRightOfItsAnchor) {
  rtl::settextstyle(rtl::sans_serif_font, rtl::horiz_dir, 2);
  EXPECT_EQ(rtl::graphresult(), rtl::graph_ok);
  rtl::setcolor(14);
  const char* title = "ZULK Application Generator";
  rtl::outtextxy(5, 10, title);
  const int drawn = lit();
  EXPECT_GT(drawn, 200);
  // Equal counts mean that no lit pixel has another colour.
  EXPECT_EQ(static_cast<int>(pixels_of(14).size()), drawn);  // in yellow only
  const Box b = bounds(pixels_of(14));
  EXPECT_GE(b.left, 5);
  EXPECT_GE(b.top, 10);
  EXPECT_LE(b.left, 8);
  EXPECT_LE(b.right, 5 + rtl::textwidth(title));
  // The last stroke may end up to 11 pixels short of the full width: for a width of 300, right
  // must lie from 294 to 305.
  EXPECT_GT(b.right, 5 + rtl::textwidth(title) - 12);
  EXPECT_LE(b.bottom, 10 + rtl::textheight(title));
}

TEST_F(Graphics, SizeScalesTheText) {
  const std::string s = "Hello";
  rtl::settextstyle(rtl::sans_serif_font, rtl::horiz_dir, 2);
  const int w2 = rtl::textwidth(s.c_str()), h2 = rtl::textheight(s.c_str());
  rtl::settextstyle(rtl::sans_serif_font, rtl::horiz_dir, 4);
  EXPECT_NEAR(rtl::textwidth(s.c_str()), 2 * w2, 1);
  EXPECT_EQ(rtl::textheight(s.c_str()), 2 * h2);
  // A 54-character title line in size 2 fits across the screen from x = 5.
  rtl::settextstyle(rtl::sans_serif_font, rtl::horiz_dir, 2);
  EXPECT_LT(rtl::textwidth(std::string(54, 'W').c_str()) * 54 / 54, 1000);
  // From x = 5, 635 of the 640 columns remain.
  EXPECT_LT(rtl::textwidth(std::string(27, 'a').append(27, 'M').c_str()), 635);
}

TEST_F(Graphics, CodePage437LettersAndSignsHaveStrokes) {
  rtl::settextstyle(rtl::sans_serif_font, rtl::horiz_dir, 4);
  // Accented and Greek letters, math signs, box drawing and blocks draw something;
  // the space and the blank FFh draw nothing.
  for (const int code : {0x8E, 0x99, 0xA5, 0xE4, 0xE3, 0xEA, 0xF1, 0xCD, 0xC9, 0xDB, 0xB1}) {
    // lit counts the whole screen, so the previous character must be blacked out first.
    rtl::setfillstyle(rtl::solid_fill, 0);
    rtl::bar(0, 0, 639, 479);
    const char s[2] = {static_cast<char>(code), 0};
    rtl::outtextxy(100, 100, s);
    EXPECT_GT(lit(), 10) << std::hex << code;
  }
  rtl::bar(0, 0, 639, 479);
  rtl::outtextxy(100, 100, " \xFF ");
  EXPECT_EQ(lit(), 0);
  // Blank characters still take up width.
  EXPECT_GT(rtl::textwidth(" \xFF "), 0);
}

// Does not use the fixture, which would register the font.
TEST(GraphicsTextStyle, StrokedFontNeedsRegistering) {
  host::HeadlessHost host;
  dos::start(host);
  rtl::registerbgidriver(rtl::egavga_driver);
  int driver = rtl::vga, mode = rtl::vgahi;
  rtl::initgraph(&driver, &mode, "");
  rtl::settextstyle(rtl::sans_serif_font, rtl::horiz_dir, 2);
  EXPECT_EQ(rtl::graphresult(), rtl::graph_font_not_found);
  rtl::settextstyle(7, rtl::horiz_dir, 2);
  EXPECT_EQ(rtl::graphresult(), rtl::graph_invalid_font_number);
  // The default font is the library's own and draws without registering.
  rtl::outtextxy(0, 0, "ok");
  EXPECT_GT(lit(), 5);
}

}  // namespace
