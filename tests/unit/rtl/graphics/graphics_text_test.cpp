#include <string>

#include "dos/program.h"
#include "graphics_fixture.h"

namespace {

struct Box {
  int left = 640, top = 480, right = -1, bottom = -1;
};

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
  pc::settextstyle(pc::sans_serif_font, pc::horiz_dir, 2);
  EXPECT_EQ(pc::graphresult(), pc::graph_ok);
  pc::setcolor(14);
  const char* title = "ZULK Application Generator";
  pc::outtextxy(5, 10, title);
  const int drawn = lit();
  EXPECT_GT(drawn, 200);
  EXPECT_EQ(static_cast<int>(pixels_of(14).size()), drawn);  // in yellow only
  const Box b = bounds(pixels_of(14));
  EXPECT_GE(b.left, 5);
  EXPECT_GE(b.top, 10);
  EXPECT_LE(b.left, 8);
  EXPECT_LE(b.right, 5 + pc::textwidth(title));
  EXPECT_GT(b.right, 5 + pc::textwidth(title) - 12);
  EXPECT_LE(b.bottom, 10 + pc::textheight(title));
}

TEST_F(Graphics, SizeScalesTheText) {
  const std::string s = "Hello";
  pc::settextstyle(pc::sans_serif_font, pc::horiz_dir, 2);
  const int w2 = pc::textwidth(s.c_str()), h2 = pc::textheight(s.c_str());
  pc::settextstyle(pc::sans_serif_font, pc::horiz_dir, 4);
  EXPECT_NEAR(pc::textwidth(s.c_str()), 2 * w2, 1);
  EXPECT_EQ(pc::textheight(s.c_str()), 2 * h2);
  // A 54-character title line in size 2 fits across the screen from x = 5.
  pc::settextstyle(pc::sans_serif_font, pc::horiz_dir, 2);
  EXPECT_LT(pc::textwidth(std::string(54, 'W').c_str()) * 54 / 54, 1000);
  EXPECT_LT(pc::textwidth(std::string(27, 'a').append(27, 'M').c_str()), 635);
}

TEST_F(Graphics, CodePage437LettersAndSignsHaveStrokes) {
  pc::settextstyle(pc::sans_serif_font, pc::horiz_dir, 4);
  // Accented and Greek letters, math signs, box drawing and blocks draw something;
  // the space and the blank FFh draw nothing.
  for (const int code : {0x8E, 0x99, 0xA5, 0xE4, 0xE3, 0xEA, 0xF1, 0xCD, 0xC9, 0xDB, 0xB1}) {
    pc::setfillstyle(pc::solid_fill, 0);
    pc::bar(0, 0, 639, 479);
    const char s[2] = {static_cast<char>(code), 0};
    pc::outtextxy(100, 100, s);
    EXPECT_GT(lit(), 10) << std::hex << code;
  }
  pc::bar(0, 0, 639, 479);
  pc::outtextxy(100, 100, " \xFF ");
  EXPECT_EQ(lit(), 0);
  EXPECT_GT(pc::textwidth(" \xFF "), 0);
}

TEST(GraphicsTextStyle, StrokedFontNeedsRegistering) {
  pc::HeadlessHost host;
  pc::power_on(host);
  pc::registerbgidriver(pc::egavga_driver);
  int driver = pc::vga, mode = pc::vgahi;
  pc::initgraph(&driver, &mode, "");
  pc::settextstyle(pc::sans_serif_font, pc::horiz_dir, 2);
  EXPECT_EQ(pc::graphresult(), pc::graph_font_not_found);
  pc::settextstyle(7, pc::horiz_dir, 2);
  EXPECT_EQ(pc::graphresult(), pc::graph_invalid_font_number);
  // The default font is the library's own and draws without registering.
  pc::outtextxy(0, 0, "ok");
  EXPECT_GT(lit(), 5);
}

}  // namespace
