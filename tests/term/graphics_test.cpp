// The graphics screen through libchafa: block symbols checked by libvterm, pixel protocols by
// their framing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/terminal_graphics.h"
#include "pc/video.h"
#include "vterm_oracle.h"

namespace {

// Left half red, right half blue.
std::vector<std::uint8_t> halves() {
  // One byte a pixel, row after row, each a colour number: 4 is expected on the terminal as AA0000
  // and 1 as 0000AA.
  std::vector<std::uint8_t> fb(pc::graphics_width * pc::graphics_height);
  for (int y = 0; y < pc::graphics_height; ++y)
    for (int x = 0; x < pc::graphics_width; ++x)
      fb[static_cast<std::size_t>(y * pc::graphics_width + x)] = x < pc::graphics_width / 2 ? 4 : 1;
  return fb;
}

// `rgb` is 0xRRGGBB. A colour that libvterm holds as a palette index does not match, whatever it
// would look like.
bool is_rgb(const VTermColor& c, std::uint32_t rgb) {
  return VTERM_COLOR_IS_RGB(&c) && c.rgb.red == (rgb >> 16) && c.rgb.green == (rgb >> 8 & 0xFF) &&
         c.rgb.blue == (rgb & 0xFF);
}

// The colour a symbol cell shows most of: its background for a space, else its foreground
// for a full block.
bool shows(const VTermScreenCell& c, std::uint32_t rgb) {
  // libvterm leaves chars[0] at 0 in a cell nothing was written to; there, as with a space, only
  // the background can be seen.
  if (c.chars[0] == U' ' || c.chars[0] == 0) return is_rgb(c.bg, rgb);
  if (c.chars[0] == U'\u2588') return is_rgb(c.fg, rgb);
  // Any other symbol covers part of the cell, so either of its two colours will do.
  return is_rgb(c.fg, rgb) || is_rgb(c.bg, rgb);
}

TEST(Graphics, BlockSymbolsScaledAndCentredOnBlack) {
  pc::TerminalCaps caps;
  caps.colors = pc::ColorMode::direct;
  caps.cell_width = 10;
  caps.cell_height = 20;
  pc::GraphicsEncoder encoder(caps);
  std::string out;
  encoder.frame(halves(), 100, 30, true, out);
  // The cast matters where char is signed: the UTF-8 bytes of the block symbols would be negative
  // there and count as below 0x20.
  for (const char c : out)
    ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\x1B') << "raw control in the frame";
  // Rows come first here, whereas frame() takes the columns first.
  Vterm vt(30, 100);
  vt.feed(out);
  // 1000 × 600 pixels of terminal take the picture at 800 × 600: 80 columns from column 10.
  for (int row : {0, 15, 29}) {
    // At 10 pixels a cell the 800 pixels fill columns 10 to 89, and the halves meet at column 50.
    // Columns 3 and 96 are therefore border, while 20 and 80 lie well inside one colour.
    EXPECT_TRUE(shows(vt.cell(row, 3), 0x000000)) << "border, row " << row;
    EXPECT_TRUE(shows(vt.cell(row, 96), 0x000000)) << "border, row " << row;
    EXPECT_TRUE(shows(vt.cell(row, 20), 0xAA0000)) << "left half, row " << row;
    EXPECT_TRUE(shows(vt.cell(row, 80), 0x0000AA)) << "right half, row " << row;
  }
}

TEST(Graphics, AFrameWithoutBorderPaintsOnlyThePicture) {
  pc::TerminalCaps caps;
  caps.colors = pc::ColorMode::indexed256;
  pc::GraphicsEncoder encoder(caps);
  std::string with, without;
  encoder.frame(halves(), 100, 30, true, with);
  encoder.frame(halves(), 100, 30, false, without);
  // The two calls differ only in the border flag, so the bytes saved are those of the border.
  EXPECT_LT(without.size(), with.size());
}

TEST(Graphics, PixelsAsSixelOrKittyImages) {
  for (const pc::PixelMode mode : {pc::PixelMode::sixel, pc::PixelMode::kitty}) {
    pc::TerminalCaps caps;
    caps.colors = pc::ColorMode::direct;
    caps.pixels = mode;
    caps.cell_width = 8;
    caps.cell_height = 16;
    pc::GraphicsEncoder encoder(caps);
    // Tells an encoder that fell back to symbols from one that framed its image wrongly.
    EXPECT_TRUE(encoder.pixels());
    std::string out;
    encoder.frame(halves(), 80, 25, false, out);
    if (mode == pc::PixelMode::sixel) {
      const std::size_t dcs = out.find("\x1BP");
      // The searches below start at `dcs`, so they would find nothing if it were npos. A sixel
      // image is ESC P, parameters, q, the data and then ESC \.
      ASSERT_NE(dcs, std::string::npos);
      EXPECT_NE(out.find('q', dcs), std::string::npos);
      EXPECT_NE(out.find("\x1B\\", dcs), std::string::npos);
    } else {
      EXPECT_NE(out.find("\x1B_Ga=d\x1B\\"), std::string::npos) << "the last frame goes first";
      // The search starts one byte past the beginning of the delete command, or it would find that
      // command again instead of the image that follows.
      EXPECT_NE(out.find("\x1B_G", out.find("\x1B_Ga=d") + 1), std::string::npos);
    }
  }
}

}  // namespace
