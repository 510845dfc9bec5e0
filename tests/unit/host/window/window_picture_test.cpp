// The window's picture: the frame stretched to 4:3 in the VGA palette, placed at whole scales.
#include <gtest/gtest.h>

#include <vector>

#include "host/window/window_picture.h"
#include "pc/video.h"

namespace {

int colour_number(std::uint32_t rgb) {
  for (int i = 0; i < 16; ++i)
    if (pc::vga_palette[i] == rgb) return i;
  return -1;
}

TEST(WindowPicture, A400LineFrameShowsAt540LinesEachLineOnceOrTwiceInOrder) {
  // Each frame row says its number in three pixels, four bits each.
  pc::vga::Frame frame;
  frame.width = 3;
  frame.height = 400;
  for (int y = 0; y < 400; ++y)
    for (int shift : {0, 4, 8}) frame.pixels.push_back(static_cast<std::uint8_t>(y >> shift & 15));
  std::vector<std::uint32_t> out(3 * 540);
  host::stretch_frame(frame, {3, 540}, out, 3);
  std::vector<int> shown(400);
  int previous = 0;
  for (int y = 0; y < 540; ++y) {
    const int row = colour_number(out[y * 3]) | colour_number(out[y * 3 + 1]) << 4 |
                    colour_number(out[y * 3 + 2]) << 8;
    ASSERT_TRUE(row == previous || row == previous + 1) << "picture row " << y << ": " << row;
    ++shown[row];
    previous = row;
  }
  EXPECT_EQ(previous, 399);
  for (int r = 0; r < 400; ++r) EXPECT_TRUE(shown[r] == 1 || shown[r] == 2) << "frame row " << r;
}

TEST(WindowPicture, PlacedAtTheLargestWholeScaleThatFitsElseShrunk) {
  struct Case {
    pc::vga::Size picture, window;
    host::Placement at;
  };
  const Case cases[] = {
      {{720, 540}, {720, 540}, {0, 0, 720, 540}},        // 1x exactly
      {{720, 540}, {1440, 1080}, {0, 0, 1440, 1080}},    // 2x exactly
      {{720, 540}, {1920, 1080}, {240, 0, 1440, 1080}},  // full HD: 2x, bars at the sides
      {{720, 540}, {1439, 1200}, {359, 330, 720, 540}},  // just short of 2x: 1x, centred
      {{640, 480}, {720, 540}, {40, 30, 640, 480}},      // graphics in a text-sized window
      {{720, 540}, {360, 540}, {0, 135, 360, 270}},      // narrower: shrunk to the width
      {{720, 540}, {720, 270}, {180, 0, 360, 270}},      // lower: shrunk to the height
  };
  for (const Case& c : cases) {
    const host::Placement at = host::place_picture(c.picture, c.window);
    EXPECT_EQ(at, c.at) << c.window.width << " x " << c.window.height;
  }
}

}  // namespace
