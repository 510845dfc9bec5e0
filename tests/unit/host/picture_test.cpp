// The picture the window and the page show: the frame's colours in each host's pixel order,
// and a new picture only when the display changed, no more often than the frame rate.
#include "host/picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "pc/memory.h"
#include "pc/video.h"

namespace {

using namespace std::chrono_literals;
using Shown = host::PicturePresenter::Shown;

TEST(Picture, EachColourInTheHostsPixelOrder) {
  pc::vga::Frame frame;
  frame.width = 16;
  frame.height = 1;
  for (int i = 0; i < 16; ++i) frame.pixels.push_back(static_cast<std::uint8_t>(i));
  std::vector<std::uint32_t> xrgb(16);
  std::vector<std::uint32_t> rgba(16);
  host::stretch_frame(frame, {16, 1}, xrgb, 16, host::PixelOrder::xrgb);
  host::stretch_frame(frame, {16, 1}, rgba, 16, host::PixelOrder::rgba);
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = pc::vga_palette[i];
    EXPECT_EQ(xrgb[i], rgb) << "colour " << i;
    std::uint8_t bytes[4];
    std::memcpy(bytes, &rgba[i], 4);
    const std::uint8_t want[4] = {static_cast<std::uint8_t>(rgb >> 16),
                                  static_cast<std::uint8_t>(rgb >> 8),
                                  static_cast<std::uint8_t>(rgb), 0xFF};
    EXPECT_EQ(std::memcmp(bytes, want, 4), 0) << "colour " << i;
  }
}

struct PresenterTest : ::testing::Test {
  PresenterTest() {
    video.set_mode(pc::mode_text80x25);
    video.set_cursor_shape({0x20, 0x07});  // no cursor: no phase of its own
  }
  pc::Memory memory;
  pc::Video video{memory};
  host::PicturePresenter picture{{.nine_dot = true, .ice = false}, host::PixelOrder::rgba};
};

TEST_F(PresenterTest, ANewPictureOnlyWhenTheDisplayChangedAndNotTwiceInAFrame) {
  const auto t0 = 1s;
  ASSERT_EQ(picture.present(video, t0, false), Shown::new_picture);
  EXPECT_EQ(picture.size().width, 720);
  EXPECT_EQ(picture.size().height, 540);
  EXPECT_EQ(picture.pixels().size(), 720u * 540u);
  EXPECT_EQ(picture.present(video, t0 + 50ms, false), Shown::nothing) << "unchanged";
  EXPECT_EQ(picture.next_change(video, t0 + 50ms), std::nullopt);
  EXPECT_EQ(picture.present(video, t0 + 60ms, false, true), Shown::again) << "redraw asked for";

  // A change within the frame interval is held back until it ends, unless forced.
  video.page(0)[0] = 'A';
  const auto t1 = t0 + 60ms + pc::vga::frame_interval / 2;
  EXPECT_EQ(picture.present(video, t1, false), Shown::nothing);
  EXPECT_EQ(picture.next_change(video, t1), t0 + 60ms + pc::vga::frame_interval);
  EXPECT_EQ(picture.present(video, t1, true), Shown::new_picture);
  EXPECT_EQ(picture.next_change(video, t1), std::nullopt);
  EXPECT_EQ(picture.shown().cells()[0], 'A');
}

TEST_F(PresenterTest, ABlinkingCellChangesThePictureByItself) {
  video.page(0)[0] = 'B';
  video.page(0)[1] = 0x87;  // blinking
  const auto t0 = 1s;
  ASSERT_EQ(picture.present(video, t0, true), Shown::new_picture);
  // The steps next_change names (blink and cursor steps; the cursor is hidden) bring the
  // cell's other phase within half a blink period (16 frames).
  std::chrono::nanoseconds t = t0;
  Shown shown = Shown::nothing;
  for (int step = 0; step < 8 && shown == Shown::nothing; ++step) {
    const auto next = picture.next_change(video, t);
    ASSERT_TRUE(next.has_value());
    ASSERT_GT(*next, t);
    t = *next;
    shown = picture.present(video, t, true);
  }
  EXPECT_EQ(shown, Shown::new_picture);
  EXPECT_LE(t - t0, 17 * pc::vga::frame_interval);
}

}  // namespace
