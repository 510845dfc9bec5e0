// The VGA rasterizer: glyphs and cells, blinking, iCE colours, the cursor, the graphics mode.
#include "pc/vga_raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/vga_font.h"

namespace {

using pc::vga::Frame;
using pc::vga::RasterOptions;

class RasterTest : public ::testing::Test {
 protected:
  RasterTest() { video.set_mode(pc::mode_text80x25); }

  void put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    std::uint8_t* cell = video.page(video.active_page()) + 2 * (row * 80 + column);
    cell[0] = ch;
    cell[1] = attr;
  }
  Frame frame(RasterOptions options = {}, std::uint64_t vga_frame = 0) {
    Frame out;
    pc::vga::rasterize(video, options, vga_frame, out);
    return out;
  }
  static std::uint8_t at(const Frame& f, int x, int y) {
    return f.pixels[static_cast<std::size_t>(y) * f.width + x];
  }
  void hide_cursor() { video.set_cursor_shape({0x20, 0x07}); }

  pc::Memory memory;
  pc::Video video{memory};
};

// Every glyph of both fonts, in 8- and 9-dot cells: lit bits in the foreground, the rest in
// the background; the ninth column blank except for C0h-DFh, which repeat their eighth.
TEST_F(RasterTest, EveryGlyphOfBothFontsInBothCellWidths) {
  for (const std::uint8_t mode : {pc::mode_text80x25, pc::mode_text80x50}) {
    video.set_mode(mode);
    hide_cursor();
    const int height = video.char_height();
    for (int ch = 0; ch < 256; ++ch) put(ch / 80, ch % 80, static_cast<std::uint8_t>(ch), 0x1E);
    for (const bool nine : {false, true}) {
      const Frame f = frame({.nine_dot = nine});
      const int cw = nine ? 9 : 8;
      ASSERT_EQ(f.width, 80 * cw);
      ASSERT_EQ(f.height, 400);
      ASSERT_EQ(f.pixels.size(), static_cast<std::size_t>(f.width) * f.height);
      for (int ch = 0; ch < 256; ++ch) {
        const std::uint8_t* rows = height == 8 ? pc::vga::font8x8[ch] : pc::vga::font8x16[ch];
        const int x0 = (ch % 80) * cw, y0 = (ch / 80) * height;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < 8; ++x)
            ASSERT_EQ(at(f, x0 + x, y0 + y), (rows[y] & (0x80 >> x)) ? 14 : 1)
                << "glyph " << ch << " height " << height << " line " << y << " dot " << x;
          if (nine) {
            const bool repeat = ch >= 0xC0 && ch <= 0xDF && (rows[y] & 1);
            ASSERT_EQ(at(f, x0 + 8, y0 + y), repeat ? 14 : 1) << "glyph " << ch << " line " << y;
          }
        }
      }
    }
  }
}

// The packed form used for 4-bit pictures holds the same pixels, two a byte, left one high.
TEST_F(RasterTest, PackedRowsMatchTheByteRows) {
  std::uint8_t cells[2 * 80];
  for (int base = 0; base < 256; base += 80) {
    for (int c = 0; c < 80; ++c) {
      cells[2 * c] = static_cast<std::uint8_t>(base + c);
      cells[2 * c + 1] = static_cast<std::uint8_t>((base + c) * 37);
    }
    for (const int height : {8, 16})
      for (const bool ice : {false, true})
        for (const bool shown : {false, true}) {
          std::vector<std::uint8_t> bytes(640 * height), packed(320 * height);
          pc::vga::rasterize_text_row(cells, 80, height, {.ice = ice}, shown, bytes.data(), 640);
          pc::vga::rasterize_text_row_4bit(cells, 80, height, {.ice = ice}, shown, packed.data(),
                                           320);
          for (int i = 0; i < 640 * height; ++i)
            ASSERT_EQ((packed[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F, bytes[i])
                << "pixel " << i << " height " << height << " ice " << ice;
        }
  }
}

TEST_F(RasterTest, NinthColumnRule) {
  hide_cursor();
  // A horizontal line (C4h) and the full block (DBh) join up in 9-dot cells, a shade (B1h)
  // and a letter do not.
  put(0, 0, 0xC4, 0x07);
  put(0, 1, 0xDB, 0x07);
  put(0, 2, 0xB1, 0x07);
  put(0, 3, 'M', 0x07);
  const Frame f = frame({.nine_dot = true});
  int lit_c4 = 0;
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(at(f, 8, y), at(f, 7, y)) << y;
    lit_c4 += at(f, 8, y) == 7;
    EXPECT_EQ(at(f, 17, y), 7) << y;
    EXPECT_EQ(at(f, 26, y), 0) << y;
    EXPECT_EQ(at(f, 35, y), 0) << y;
  }
  EXPECT_GT(lit_c4, 0);
}

TEST_F(RasterTest, BlinkShowsSixteenFramesOfThirtyTwo) {
  hide_cursor();
  put(0, 0, 0xDB, 0xCE);  // blinking yellow block on red (bit 6 of the background is red)
  struct Case {
    std::uint64_t frame;
    std::uint8_t pixel;
  };
  for (const Case c : {Case{0, 14}, Case{15, 14}, Case{16, 4}, Case{31, 4}, Case{32, 14},
                       Case{48, 4}, Case{70 * 60, 14}}) {
    EXPECT_EQ(at(frame({}, c.frame), 3, 3), c.pixel) << c.frame;
    EXPECT_EQ(at(frame({.nine_dot = true}, c.frame), 3, 3), c.pixel) << c.frame;
  }
  // The background of a blinking cell never shows the bright bit.
  put(0, 1, ' ', 0xCE);
  EXPECT_EQ(at(frame(), 8 + 3, 3), 4);
}

TEST_F(RasterTest, IceColoursGiveTheBrightBackgroundAndNeverBlink) {
  hide_cursor();
  put(0, 0, 0xDB, 0xCE);
  put(0, 1, ' ', 0xCE);
  for (const std::uint64_t f : {0, 16, 20, 31}) {
    const Frame shot = frame({.ice = true}, f);
    EXPECT_EQ(at(shot, 3, 3), 14) << f;
    EXPECT_EQ(at(shot, 8 + 3, 3), 12) << f;
  }
}

TEST_F(RasterTest, CursorLinesFollowTheShapeAndTheCellHeight) {
  struct Case {
    std::uint8_t start, end;
    int height;
    int first, last;  // first > last: no cursor
  };
  const Case cases[] = {
      {6, 7, 16, 14, 15},    // the underline of an 8-line cell, in a 16-line cell
      {0, 7, 16, 1, 15},     // the block
      {6, 7, 8, 6, 7},       // in the 8-line font as it is
      {0, 7, 8, 0, 7},       //
      {13, 14, 16, 13, 14},  // set for the 16-line cell: as it is
      {2, 5, 16, 5, 11},     // half a cell, scaled
      {0x20, 7, 16, 1, 0},   // bit 5: hidden
      {0x26, 7, 8, 1, 0},    //
      {7, 6, 8, 1, 0},       // start past end: no cursor
      {12, 20, 16, 12, 15},  // past the cell: cut at its bottom
  };
  for (const Case& c : cases) {
    const pc::vga::CursorLines lines = pc::vga::cursor_lines({c.start, c.end}, c.height);
    if (c.first > c.last) {
      EXPECT_TRUE(lines.empty()) << int(c.start) << "," << int(c.end) << " in " << c.height;
    } else {
      EXPECT_EQ(lines.first, c.first) << int(c.start) << "," << int(c.end) << " in " << c.height;
      EXPECT_EQ(lines.last, c.last) << int(c.start) << "," << int(c.end) << " in " << c.height;
    }
  }
}

TEST_F(RasterTest, CursorBlinksWhereTheBiosPutsItInTheCellsColour) {
  for (const std::uint8_t mode : {pc::mode_text80x25, pc::mode_text80x50}) {
    video.set_mode(mode);
    const int h = video.char_height();
    video.select_page(1);
    video.set_cursor(0, {10, 10});  // another page's cursor: not shown
    video.set_cursor(1, {5, 3});
    put(3, 5, ' ', 0x1A);
    video.set_cursor_shape({0, 7});  // the block
    for (const bool nine : {false, true}) {
      const int cw = nine ? 9 : 8;
      for (const std::uint64_t f : {0, 7, 16, 23}) {
        const Frame shot = frame({.nine_dot = nine}, f);
        const int first = h == 16 ? 1 : 0;
        if (first > 0) {  // the line above the cursor
          EXPECT_EQ(at(shot, 5 * cw, 3 * h + first - 1), 1) << f;
        }
        for (int y = first; y < h; ++y)
          for (int x = 0; x < cw; ++x) ASSERT_EQ(at(shot, 5 * cw + x, 3 * h + y), 10) << f;
        EXPECT_EQ(at(shot, 10 * cw, 10 * h + h - 1), 0);
      }
      for (const std::uint64_t f : {8, 15, 24}) {
        const Frame shot = frame({.nine_dot = nine}, f);
        EXPECT_EQ(at(shot, 5 * cw, 3 * h + h - 1), 1) << f;
      }
    }
    video.set_cursor_shape({0x20, 7});
    EXPECT_EQ(at(frame({}, 0), 5 * 8, 3 * h + h - 1), 1);
    video.set_cursor_shape({0, 7});
    video.set_cursor(1, {80, 3});  // off the screen
    const Frame off = frame({}, 0);
    for (std::uint8_t p : off.pixels) ASSERT_NE(p, 10);
  }
}

TEST_F(RasterTest, GraphicsModeIsTheFramebuffer) {
  video.set_mode(pc::mode_graphics640x480);
  auto fb = video.framebuffer();
  for (std::size_t i = 0; i < fb.size(); ++i)
    fb[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
  for (const bool nine : {false, true}) {
    const Frame f = frame({.nine_dot = nine}, 0);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    EXPECT_TRUE(std::memcmp(f.pixels.data(), fb.data(), fb.size()) == 0);
  }
}

TEST_F(RasterTest, FrameIsReusedAcrossModes) {
  hide_cursor();
  Frame f;
  pc::vga::rasterize(video, {.nine_dot = true}, 0, f);
  EXPECT_EQ(f.pixels.size(), 720u * 400);
  video.set_mode(pc::mode_graphics640x480);
  pc::vga::rasterize(video, {}, 0, f);
  EXPECT_EQ(f.pixels.size(), 640u * 480);
  video.set_mode(pc::mode_text80x50);
  pc::vga::rasterize(video, {}, 0, f);
  EXPECT_EQ(f.pixels.size(), 640u * 400);
}

TEST(DisplaySize, SquarePixelsOrTheFourThreeScreen) {
  struct Case {
    int w, h;
    bool stretch;
    int dw, dh;
  };
  for (const Case c : {Case{640, 400, false, 640, 400}, Case{640, 400, true, 640, 480},
                       Case{720, 400, true, 720, 540}, Case{640, 480, true, 640, 480},
                       Case{720, 400, false, 720, 400}}) {
    const pc::vga::Size s = pc::vga::display_size(c.w, c.h, c.stretch);
    EXPECT_EQ(s.width, c.dw);
    EXPECT_EQ(s.height, c.dh);
  }
}

}  // namespace
