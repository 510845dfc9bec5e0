#include <cstdlib>

#include "graphics_fixture.h"

namespace {

TEST_F(Graphics, CrossHatchIsPatternEightAndRepeatsAcrossTheScreen) {
  const std::uint8_t expected[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  const std::uint8_t* bits = rtl::fill_pattern_bits(rtl::xhatch_fill);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bits[i], expected[i]) << i;

  rtl::setfillstyle(rtl::xhatch_fill, 9);
  rtl::bar(3, 5, 60, 40);
  for (int y = 5; y <= 40; ++y)
    for (int x = 3; x <= 60; ++x)
      ASSERT_EQ(at(x, y), (expected[y % 8] & (0x80 >> (x % 8))) ? 9 : 0) << x << "," << y;
}

TEST_F(Graphics, EveryPatternFillsSetBitsInTheFillColourAndClearBitsInBlack) {
  for (int p = 0; p < rtl::fill_patterns; ++p) {
    rtl::setfillstyle(p, 12);
    rtl::bar(16, 16, 31, 31);
    const std::uint8_t* bits = rtl::fill_pattern_bits(p);
    for (int y = 16; y < 32; ++y)
      for (int x = 16; x < 32; ++x)
        ASSERT_EQ(at(x, y), (bits[y % 8] & (0x80 >> (x % 8))) ? 12 : 0) << p;
  }
  EXPECT_EQ(rtl::fill_pattern_bits(rtl::empty_fill)[3], 0x00);
  EXPECT_EQ(rtl::fill_pattern_bits(rtl::solid_fill)[3], 0xFF);
  rtl::setfillstyle(rtl::fill_patterns, 3);  // no such pattern: an error, the fill unchanged
  EXPECT_EQ(rtl::graphresult(), rtl::graph_error);
  rtl::bar(0, 0, 1, 0);
  EXPECT_EQ(at(0, 0), 12);  // still close dots in light red
  EXPECT_EQ(at(1, 0), 0);
}

TEST_F(Graphics, BarFillsItsRectangleInclusiveWithoutOutline) {
  rtl::setcolor(7);
  rtl::setfillstyle(rtl::solid_fill, 2);
  rtl::bar(130, 270, 40, 250);  // corners in either order
  EXPECT_EQ(pixels_of(2).size(), 91u * 21u);
  EXPECT_EQ(at(40, 250), 2);
  EXPECT_EQ(at(130, 270), 2);
  EXPECT_EQ(at(39, 250), 0);
  EXPECT_EQ(at(131, 270), 0);
  EXPECT_EQ(at(40, 271), 0);
  EXPECT_TRUE(pixels_of(7).empty());

  rtl::bar(630, 470, 700, 500);  // clipped at the screen's edge
  EXPECT_EQ(at(639, 479), 2);
}

TEST_F(Graphics, LinesIncludeBothEndsAndStepToNeighbours) {
  struct Case {
    int x1, y1, x2, y2;
    std::size_t pixels;
  };
  const Case cases[] = {
      {10, 10, 10, 10, 1}, {10, 10, 20, 10, 11},      {10, 30, 10, 10, 21},
      {0, 0, 50, 50, 51},  {400, 250, 480, 400, 151}, {480, 400, 400, 400, 81},
  };
  for (const Case& c : cases) {
    rtl::setfillstyle(rtl::solid_fill, 0);
    rtl::bar(0, 0, 639, 479);
    rtl::setcolor(5);
    rtl::line(c.x1, c.y1, c.x2, c.y2);
    const Points p = pixels_of(5);
    EXPECT_EQ(p.size(), c.pixels) << c.x1 << "," << c.y1;
    EXPECT_TRUE(p.count({c.x1, c.y1}));
    EXPECT_TRUE(p.count({c.x2, c.y2}));
    for (const auto& [x, y] : p) {  // every pixel but the ends has a neighbour on each side
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) neighbours += (dx || dy) && p.count({x + dx, y + dy});
      const bool end = (x == c.x1 && y == c.y1) || (x == c.x2 && y == c.y2);
      if (c.pixels > 1) {
        EXPECT_GE(neighbours, end ? 1 : 2);
      }
    }
  }
}

TEST_F(Graphics, FilledPolygonIsOutlinedInTheDrawingColour) {
  // A Z, as the credit's letters are drawn: light grey outline, cross-hatch inside.
  const std::int16_t z[] = {70,  140, 120, 140, 120, 150, 85,  190, 120, 190, 120,
                            200, 70,  200, 70,  190, 105, 150, 70,  150, 70,  140};
  rtl::setcolor(7);
  rtl::setfillstyle(rtl::xhatch_fill, 9);
  rtl::fillpoly(11, z);
  EXPECT_EQ(at(70, 140), 7);
  EXPECT_EQ(at(95, 140), 7);  // top edge
  EXPECT_EQ(at(120, 145), 7);
  EXPECT_TRUE(at(102, 170) == 7 || at(103, 170) == 7);  // on the diagonal
  EXPECT_EQ(at(69, 145), 0);
  EXPECT_EQ(at(90, 160), 0);  // outside, in the notch left of the diagonal
  EXPECT_EQ(at(121, 195), 0);
  // Inside: the hatch's set bits in light blue and its clear bits black.
  int blue = 0;
  for (int y = 141; y < 150; ++y)
    for (int x = 71; x < 120; ++x) {
      const bool set = rtl::fill_pattern_bits(8)[y % 8] & (0x80 >> (x % 8));
      ASSERT_EQ(at(x, y), set ? 9 : 0) << x << "," << y;
      blue += set;
    }
  EXPECT_GT(blue, 0);

  // A counter: solid black inside, still outlined in light grey.
  const std::int16_t counter[] = {300, 100, 320, 100, 320, 120, 300, 120, 300, 100};
  rtl::setfillstyle(rtl::solid_fill, 12);
  rtl::fillpoly(5, counter);
  rtl::setfillstyle(rtl::solid_fill, 0);
  rtl::fillpoly(5, counter);
  EXPECT_EQ(at(310, 110), 0);
  EXPECT_EQ(at(300, 110), 7);
  EXPECT_EQ(at(320, 120), 7);
  EXPECT_EQ(pixels_of(12).size(), 0u);
}

TEST_F(Graphics, FloodFillStopsAtTheBorderColourOnly) {
  // A triangle closed by three green lines, as the logo's are, with a red stroke inside it.
  rtl::setcolor(2);
  rtl::line(400, 250, 480, 400);
  rtl::line(480, 400, 400, 400);
  rtl::line(400, 400, 400, 250);
  rtl::setcolor(4);
  rtl::line(405, 390, 440, 390);
  rtl::setfillstyle(rtl::solid_fill, 2);
  rtl::floodfill(405, 395, 2);
  EXPECT_EQ(at(420, 390), 2);  // the red stroke is not a border: filled over
  EXPECT_EQ(at(401, 260), 2);
  EXPECT_EQ(at(479, 399), 2);
  EXPECT_EQ(at(399, 300), 0);  // nothing leaks through the diagonal's corners
  EXPECT_EQ(at(470, 300), 0);
  EXPECT_EQ(at(440, 401), 0);
  EXPECT_TRUE(pixels_of(4).empty());

  const std::size_t before = pixels_of(2).size();
  rtl::setfillstyle(rtl::solid_fill, 3);
  rtl::floodfill(400, 300, 2);  // a seed on the border fills nothing
  EXPECT_TRUE(pixels_of(3).empty());
  EXPECT_EQ(pixels_of(2).size(), before);

  // Unbounded, the fill runs to the screen's edges around the green shape.
  rtl::floodfill(10, 10, 2);
  EXPECT_EQ(pixels_of(3).size() + before, 640u * 480u);
}

TEST_F(Graphics, FloodFillWithAPatternEndsAndLeavesThePattern) {
  rtl::setcolor(15);
  rtl::line(10, 10, 50, 10);
  rtl::line(50, 10, 50, 50);
  rtl::line(50, 50, 10, 50);
  rtl::line(10, 50, 10, 10);
  rtl::setfillstyle(rtl::xhatch_fill, 15);  // the fill colour is the border colour
  rtl::floodfill(30, 30, 15);
  for (int y = 11; y < 50; ++y)
    for (int x = 11; x < 50; ++x)
      ASSERT_EQ(at(x, y), (rtl::fill_pattern_bits(8)[y % 8] & (0x80 >> (x % 8))) ? 15 : 0);
  EXPECT_EQ(at(9, 30), 0);
}

TEST_F(Graphics, QuarterPieSliceFillsOneQuadrantAndOutlinesIt) {
  rtl::setcolor(14);
  rtl::setfillstyle(rtl::solid_fill, 2);
  rtl::pieslice(300, 300, 0, 90, 50);
  EXPECT_EQ(at(350, 300), 14);  // the ends of both radii
  EXPECT_EQ(at(300, 250), 14);
  EXPECT_EQ(at(325, 300), 14);  // on the radii
  EXPECT_EQ(at(300, 275), 14);
  EXPECT_EQ(at(333, 267), 2);  // inside
  EXPECT_EQ(at(301, 299), 2);
  EXPECT_EQ(at(336, 265), 14);  // on the arc (50 / sqrt 2 ≈ 35.4)
  EXPECT_EQ(at(337, 263), 0);   // outside the arc
  EXPECT_EQ(at(351, 300), 0);
  for (const auto& [x, y] : pixels_of(2)) {
    EXPECT_GT(x, 300);
    EXPECT_LT(y, 300);
  }
  for (const auto& [x, y] : pixels_of(14)) {
    EXPECT_GE(x, 300);
    EXPECT_LE(y, 300);
  }
  // The arc closes the slice: a flood fill from inside with the outline as border stays in.
  rtl::setfillstyle(rtl::solid_fill, 5);
  rtl::floodfill(320, 280, 14);
  EXPECT_TRUE(pixels_of(2).empty());
  EXPECT_EQ(at(299, 299), 0);
}

TEST_F(Graphics, EllipseIsSymmetricClosedAndWithinItsRadii) {
  struct Case {
    int rx, ry;
  };
  const Case cases[] = {{100, 75}, {40, 75}, {1, 75}, {75, 75}, {120, 10}};
  for (const Case& c : cases) {
    rtl::setfillstyle(rtl::solid_fill, 0);
    rtl::bar(0, 0, 639, 479);
    rtl::setcolor(1);
    rtl::ellipse(300, 300, 0, 360, c.rx, c.ry);
    const Points p = pixels_of(1);
    for (const auto& [x, y] : p) {
      ASSERT_TRUE(p.count({600 - x, y})) << c.rx;
      ASSERT_TRUE(p.count({x, 600 - y})) << c.rx;
      ASSERT_LE(std::abs(x - 300), c.rx);
      ASSERT_LE(std::abs(y - 300), c.ry);
    }
    EXPECT_TRUE(p.count({300 + c.rx, 300}));
    EXPECT_TRUE(p.count({300, 300 - c.ry}));
    // Closed: a fill from the centre stays inside.
    rtl::setfillstyle(rtl::solid_fill, 6);
    if (c.rx > 1) {
      rtl::floodfill(300, 300, 1);
      EXPECT_EQ(at(300 + c.rx + 1, 300), 0) << c.rx;
      EXPECT_EQ(at(300, 300 + c.ry + 1), 0) << c.rx;
      EXPECT_EQ(at(300 + c.rx - 1, 300), 6) << c.rx;
    }
  }

  // Radius 0 (the pulse's grow step at r = 1 draws it) is a vertical line.
  rtl::setfillstyle(rtl::solid_fill, 0);
  rtl::bar(0, 0, 639, 479);
  rtl::setcolor(9);
  rtl::ellipse(300, 300, 0, 360, 0, 75);
  EXPECT_EQ(pixels_of(9).size(), 151u);
  EXPECT_EQ(at(300, 225), 9);
  EXPECT_EQ(at(300, 375), 9);
}

TEST_F(Graphics, EllipseArcKeepsToItsAngles) {
  rtl::setcolor(3);
  rtl::ellipse(300, 300, 90, 180, 60, 40);  // the upper left quarter
  const Points p = pixels_of(3);
  EXPECT_FALSE(p.empty());
  for (const auto& [x, y] : p) {
    EXPECT_LE(x, 300);
    EXPECT_LE(y, 300);
  }
  EXPECT_TRUE(p.count({240, 300}));
  EXPECT_TRUE(p.count({300, 260}));
}

TEST_F(Graphics, DrawingIsClippedToTheScreen) {
  rtl::setcolor(4);
  rtl::line(-100, -100, 700, 580);
  rtl::ellipse(0, 0, 0, 360, 50, 50);
  rtl::setfillstyle(rtl::solid_fill, 4);
  rtl::pieslice(639, 479, 0, 360, 30);
  const std::int16_t off[] = {-50, -50, 700, -50, 700, 10, -50, 10};
  rtl::fillpoly(4, off);
  EXPECT_EQ(at(0, 0), 4);
  EXPECT_EQ(at(639, 479), 4);
  EXPECT_EQ(at(320, 5), 4);
}

}  // namespace
