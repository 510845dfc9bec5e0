// The graphics screen through libchafa: block symbols checked by libvterm, pixel protocols by
// their framing.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/terminal/terminal_graphics.h"
#include "pc/video.h"
#include "vterm_oracle.h"

namespace {

// Left half red, right half blue.
std::vector<std::uint8_t> halves() {
  // One palette index a pixel, row by row, 640 × 480. Index 4 is the VGA's red and 1 its blue,
  // with the edge at column 320.
  std::vector<std::uint8_t> fb(pc::graphics_width * pc::graphics_height);
  for (int y = 0; y < pc::graphics_height; ++y)
    for (int x = 0; x < pc::graphics_width; ++x)
      fb[static_cast<std::size_t>(y * pc::graphics_width + x)] = x < pc::graphics_width / 2 ? 4 : 1;
  return fb;
}

// An indexed colour never matches, even if the terminal would show the same shade. The red part is
// not masked, so rgb must have nothing above its 24 bits.
bool is_rgb(const VTermColor& c, std::uint32_t rgb) {
  return VTERM_COLOR_IS_RGB(&c) && c.rgb.red == (rgb >> 16) && c.rgb.green == (rgb >> 8 & 0xFF) &&
         c.rgb.blue == (rgb & 0xFF);
}

// The colour a symbol cell shows most of: its background for a space, else its foreground
// for a full block.
bool shows(const VTermScreenCell& c, std::uint32_t rgb) {
  // libvterm reports 0 for a cell without a character, which shows its background just as a space
  // does.
  if (c.chars[0] == U' ' || c.chars[0] == 0) return is_rgb(c.bg, rgb);
  if (c.chars[0] == U'\u2588') return is_rgb(c.fg, rgb);
  // Any other symbol shows both its colours, so either one is accepted.
  return is_rgb(c.fg, rgb) || is_rgb(c.bg, rgb);
}

TEST(Graphics, BlockSymbolsScaledAndCentredOnBlack) {
  host::TerminalCaps caps;
  caps.colors = host::ColorMode::direct;
  // 100 × 30 cells of 10 × 20 make 1000 × 600 pixels. The height sets the scale, 600 / 480 = 1.25,
  // and 640 × 1.25 = 800 leaves 100 pixels, ten columns, of border on each side.
  caps.cell_width = 10;
  caps.cell_height = 20;
  host::GraphicsEncoder encoder(caps);
  std::string out;
  encoder.frame(halves(), 100, 30, true, out);
  // The frame has to place everything by escape sequences. A raw line feed or tab would move the
  // cursor by the terminal's own rules and might scroll the screen.
  for (const char c : out)
    ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\x1B') << "raw control in the frame";
  Vterm vt(30, 100);
  vt.feed(out);
  // 1000 × 600 pixels of terminal take the picture at 800 × 600: 80 columns from column 10.
  for (int row : {0, 15, 29}) {
    // Columns 0 to 9 and 90 to 99 are border and the colours meet at column 50, so the four
    // columns tested lie well away from any edge where a cell might mix two colours.
    EXPECT_TRUE(shows(vt.cell(row, 3), 0x000000)) << "border, row " << row;
    EXPECT_TRUE(shows(vt.cell(row, 96), 0x000000)) << "border, row " << row;
    EXPECT_TRUE(shows(vt.cell(row, 20), 0xAA0000)) << "left half, row " << row;
    EXPECT_TRUE(shows(vt.cell(row, 80), 0x0000AA)) << "right half, row " << row;
  }
}

// In 16 colours the VGA's dark red and blue are the terminal's red and blue (ANSI 1 and 4), not
// their bright ones: the picture is not stretched in contrast.
TEST(Graphics, BlockSymbolsInSixteenColoursKeepTheDarkColoursDark) {
  host::TerminalCaps caps;
  caps.colors = host::ColorMode::ansi16;
  caps.cell_width = 10;
  caps.cell_height = 20;
  host::GraphicsEncoder encoder(caps);
  std::string out;
  encoder.frame(halves(), 100, 30, true, out);
  Vterm vt(30, 100);
  vt.feed(out);
  auto shown = [&vt](int row, int column) {
    const VTermScreenCell c = vt.cell(row, column);
    const VTermColor& k = c.chars[0] == U'\u2588' ? c.fg : c.bg;
    // A colour that is not indexed gives -1, which equals no expected number, so RGB output in the
    // 16-colour mode fails the test.
    return VTERM_COLOR_IS_INDEXED(&k) ? k.indexed.idx : -1;
  };
  for (int row : {0, 15, 29}) {
    EXPECT_EQ(shown(row, 20), 1) << "left half, row " << row;
    EXPECT_EQ(shown(row, 80), 4) << "right half, row " << row;
  }
}

TEST(Graphics, AFrameWithoutBorderPaintsOnlyThePicture) {
  host::TerminalCaps caps;
  caps.colors = host::ColorMode::indexed256;
  host::GraphicsEncoder encoder(caps);
  std::string with, without;
  encoder.frame(halves(), 100, 30, true, with);
  encoder.frame(halves(), 100, 30, false, without);
  EXPECT_LT(without.size(), with.size());
}

// Two terminals alike in every cell: glyph and the colours it shows (a space shows no
// foreground, a full block no background).
testing::AssertionResult same_cells(const Vterm& got, const Vterm& want, int rows, int columns) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const VTermScreenCell a = got.cell(r, c), b = want.cell(r, c);
      // The wanted cell decides what is visible. Its space makes the foreground irrelevant and its
      // full block the background, since two encoders may leave different unseen colours there. An
      // empty cell counts as a space on both sides.
      const char32_t ch = b.chars[0] == 0 ? U' ' : b.chars[0];
      const bool glyph = (a.chars[0] == 0 ? U' ' : a.chars[0]) == ch;
      const bool fg = ch == U' ' || vterm_color_is_equal(&a.fg, &b.fg);
      const bool bg = ch == U'\u2588' || vterm_color_is_equal(&a.bg, &b.bg);
      if (!glyph || !fg || !bg)
        return testing::AssertionFailure()
               << "cell (" << r << ", " << c << "): U+" << std::hex
               << static_cast<std::uint32_t>(a.chars[0]) << " where a whole conversion gives U+"
               << static_cast<std::uint32_t>(b.chars[0]) << (fg ? "" : ", another foreground")
               << (bg ? "" : ", another background");
    }
  return testing::AssertionSuccess();
}

// The glyphs written, as UTF-8 characters outside escape sequences.
int glyphs_in(const std::string& out) {
  // From an Esc everything up to the first letter is skipped, which is where the cursor and colour
  // sequences end; the loop's own step then passes the letter. UTF-8 continuation bytes (10xxxxxx)
  // are not counted, so a full block of three bytes counts once.
  int n = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1B') {
      while (i < out.size() && !std::isalpha(static_cast<unsigned char>(out[i]))) ++i;
      continue;
    }
    if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Frame after frame of small changes, each written as the cells it changed, must leave the
// terminal as one conversion of the whole last frame would, in every colour mode and at
// sizes that scale the picture down and up.
TEST(Graphics, BlockSymbolsOfTheChangedCellsEqualAWholeConversion) {
  struct Size {
    int columns, rows;
  };
  for (const host::ColorMode colors :
       {host::ColorMode::direct, host::ColorMode::indexed256, host::ColorMode::ansi16}) {
    for (const Size size : {Size{100, 30}, Size{80, 25}, Size{203, 61}}) {
      host::TerminalCaps caps;
      caps.colors = colors;
      caps.cell_width = 10;
      caps.cell_height = 20;
      // This encoder and this terminal live through all 40 frames, so a cell wrongly left out
      // stays wrong on the screen until a comparison finds it.
      host::GraphicsEncoder encoder(caps);
      Vterm vt(size.rows, size.columns);
      std::vector<std::uint8_t> fb = halves();
      std::string out;
      encoder.frame(fb, size.columns, size.rows, true, out);
      vt.feed(out);
      // The fixed seed makes every run draw the same pictures. The standard defines this
      // generator's numbers exactly, and taking a plain remainder instead of a library
      // distribution keeps them equal on every platform.
      std::mt19937 random(1989);
      auto pick = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
      };
      for (int frame = 0; frame < 40; ++frame) {
        // Some rectangles, some single pixels, a line across now and then.
        const int changes = 1 + pick(4);
        for (int k = 0; k < changes; ++k) {
          // One time in three a side is a single pixel, otherwise up to 60 wide or 40 high. That
          // gives points, thin lines and blocks that cross many cells.
          const int w = pick(3) == 0 ? 1 : 1 + pick(60), h = pick(3) == 0 ? 1 : 1 + pick(40);
          // The corner is drawn from the places where the whole rectangle fits: with w = 60 the
          // last x is 580, and 580 + 60 = 640, so no write passes the end of a row or of the
          // buffer.
          const int x = pick(pc::graphics_width - w + 1), y = pick(pc::graphics_height - h + 1);
          const auto color = static_cast<std::uint8_t>(pick(16));
          // About a quarter of the pixels get a colour of their own, so many cells hold more than
          // two colours and the choice of symbol is not trivial.
          for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
              fb[static_cast<std::size_t>(yy * pc::graphics_width + xx)] =
                  pick(4) == 0 ? static_cast<std::uint8_t>(pick(16)) : color;
        }
        // Frames 4, 13, 22 and 31 draw the top pixel row in colour 14, a change as wide as the
        // picture but only one pixel high.
        if (frame % 9 == 4)
          for (int xx = 0; xx < pc::graphics_width; ++xx) fb[static_cast<std::size_t>(xx)] = 14;
        // Only this frame's bytes may reach the terminal; feeding the earlier ones again could
        // repair a cell that the new frame missed.
        out.clear();
        encoder.frame(fb, size.columns, size.rows, false, out);
        vt.feed(out);
        // Compares after frames 7, 15, 23, 31 and 39. A whole conversion for each of the 40 frames
        // would cost much more, and errors pile up in between anyway.
        if (frame % 8 != 7) continue;
        // A fresh encoder has no earlier frame to compare with, so it converts the whole picture,
        // and the fresh terminal has no leftovers that could hide a difference.
        host::GraphicsEncoder whole(caps);
        Vterm reference(size.rows, size.columns);
        std::string all;
        whole.frame(fb, size.columns, size.rows, true, all);
        reference.feed(all);
        ASSERT_TRUE(same_cells(vt, reference, size.rows, size.columns))
            << "mode " << static_cast<int>(colors) << ", " << size.columns << " x " << size.rows
            << ", after frame " << frame;
      }
    }
  }
}

TEST(Graphics, BlockSymbolsOfAOnePixelChangeAreTheFewCellsItTouches) {
  host::TerminalCaps caps;
  caps.colors = host::ColorMode::direct;
  caps.cell_width = 10;
  caps.cell_height = 20;
  host::GraphicsEncoder encoder(caps);
  std::vector<std::uint8_t> fb = halves();
  std::string out;
  encoder.frame(fb, 100, 30, true, out);
  out.clear();
  // The same pixels again must write nothing at all, not even a cursor move. That also leaves out
  // empty for the frame measured next.
  encoder.frame(fb, 100, 30, false, out);
  EXPECT_EQ(out, "") << "an unchanged framebuffer";
  // Column 100 and row 100 fall in cell column 12 and cell row 6 of the picture, 100 / 8 and 100 /
  // 16. White on red is a change that no colour mode could round away.
  fb[100 * 640 + 100] = 15;
  encoder.frame(fb, 100, 30, false, out);
  // The picture is 80 × 30 cells of 8 × 16 source pixels: the pixel lies in one cell.
  EXPECT_EQ(glyphs_in(out), 1) << out;
  EXPECT_LT(out.size(), 60u) << out;
}

// The pixels of a sixel image: its colour registers, and each pixel's register.
struct Sixel {
  std::map<int, std::uint32_t> registers;  // as 0xRRGGBB from their percentages
  int width = 0, height = 0;
  std::vector<int> pixels;  // -1 where none was set
  // There is no bounds check, so x and y must lie inside the width and height of the image.
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Leaves i on the first character that is not a digit, where the caller goes on. Without any digit
// it returns 0 and i stays where it was.
int read_number(const std::string& s, std::size_t& i) {
  int n = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
    n = n * 10 + (s[i++] - '0');
  return n;
}

// Reads one image, the first that starts at or after `from`: the raster attributes for its size,
// then the colour, repeat and pixel codes up to the closing Esc \. It understands just enough of
// the format to check the encoder's output and expects the size to be given.
Sixel decode_sixel(const std::string& out, std::size_t from = 0) {
  Sixel img;
  std::size_t i = out.find('q', out.find("\x1BP", from));
  const std::size_t end = out.find("\x1B\\", i);
  EXPECT_NE(end, std::string::npos);
  ++i;
  EXPECT_EQ(out[i], '"');
  ++i;
  // The first two raster numbers are the pixel's aspect ratio and are thrown away; the two after
  // them are the width and the height.
  read_number(out, i), ++i, read_number(out, i), ++i;
  img.width = read_number(out, i);
  ++i;
  img.height = read_number(out, i);
  // Starting at -1 tells a pixel that was never drawn from one drawn with register 0.
  img.pixels.assign(static_cast<std::size_t>(img.width * img.height), -1);
  int color = 0, x = 0, band = 0;
  while (i < end) {
    const char c = out[i];
    if (c == '#') {
      ++i;
      // "#4" only selects register 4, while "#4;2;67;0;0" also defines its colour. Both make it
      // the current one.
      color = read_number(out, i);
      if (out[i] == ';') {
        std::uint32_t rgb = 0;
        ++i;
        read_number(out, i);  // colour space 2, RGB
        for (int k = 0; k < 3; ++k) {
          ++i;
          // Turns a percentage into 0 to 255, rounded. AA hex is 170 or 66.7 %, sent as 67, and
          // comes back as (67 × 255 + 50) / 100 = 171. Whole percentages cannot hold every value,
          // which is why the colours are later compared with a tolerance.
          rgb = rgb << 8 | static_cast<std::uint32_t>((read_number(out, i) * 255 + 50) / 100);
        }
        img.registers[color] = rgb;
      }
      continue;
    }
    int count = 1;
    // "!12~" stands for twelve times "~"; without this prefix the count stays 1.
    if (c == '!') {
      ++i;
      count = read_number(out, i);
    }
    const char s = out[i++];
    // "$" goes back to the left edge of the same band so that another colour can be laid over it.
    // "-" goes on to the next band, six pixel rows further down.
    if (s == '$') {
      x = 0;
    } else if (s == '-') {
      x = 0;
      ++band;
    } else {
      // A data character less 3F hex is six bits, the lowest for the top row: "~" (7E) sets all
      // six pixels and "?" (3F) none. A bit that is not set leaves the pixel as an earlier colour
      // made it.
      for (int k = 0; k < count; ++k, ++x)
        for (int bit = 0; bit < 6; ++bit)
          if ((s - 0x3F) >> bit & 1) {
            const int y = band * 6 + bit;
            EXPECT_TRUE(x < img.width && y < img.height) << "sixel outside the raster";
            // EXPECT_TRUE does not stop the test, so this check is what keeps a bad image from
            // writing outside the vector.
            if (x < img.width && y < img.height)
              img.pixels[static_cast<std::size_t>(y * img.width + x)] = color;
          }
    }
  }
  return img;
}

TEST(Graphics, SixelsHoldTheVgaColoursWhateverTheTextColours) {
  for (const host::ColorMode colors : {host::ColorMode::ansi16, host::ColorMode::direct}) {
    host::TerminalCaps caps;
    caps.colors = colors;
    caps.pixels = host::PixelMode::sixel;
    caps.cell_width = 8;
    caps.cell_height = 16;
    host::GraphicsEncoder encoder(caps);
    std::vector<std::uint8_t> fb = halves();
    fb[0] = 2;  // a green pixel in the top-left corner, 00AA00
    std::string out;
    encoder.frame(fb, 80, 31, false, out);
    // 80 × 30 usable cells of 8 × 16: the whole 640 × 480 at its own size.
    const Sixel img = decode_sixel(out);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    // The registers of the colours used, and only those, each the VGA's colour.
    EXPECT_EQ(img.at(0, 0), 2);
    std::set<int> used(fb.begin(), fb.end());
    // The picture uses 1, 2 and 4, so exactly three registers may be defined. The lookup below
    // throws if one of them is missing.
    EXPECT_EQ(img.registers.size(), used.size());
    for (const int c : used) {
      const std::uint32_t want = pc::vga_palette[static_cast<std::size_t>(c)];
      const std::uint32_t got = img.registers.at(c);
      for (int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(want >> shift & 0xFF),
                    2)
            << "register " << c;
    }
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        ASSERT_EQ(img.at(x, y), x == 0 && y == 0 ? 2 : fb[static_cast<std::size_t>(y * 640 + x)])
            << x << "," << y;
  }
}

TEST(Graphics, SixelsSendOnlyTheCellsThatChangedAndNothingWhenNothingDid) {
  host::TerminalCaps caps;
  caps.pixels = host::PixelMode::sixel;
  caps.cell_width = 8;
  caps.cell_height = 16;
  host::GraphicsEncoder encoder(caps);
  std::vector<std::uint8_t> fb = halves();
  std::string out;
  encoder.frame(fb, 80, 31, true, out);
  out.clear();
  encoder.frame(fb, 80, 31, false, out);
  EXPECT_EQ(out, "") << "an unchanged framebuffer";
  // Pixel rows 40 and 50 lie in cell rows 2 and 3 of the picture, which starts on row 0;
  // pixel columns 10 and 600 in cell columns 1 and 75.
  fb[40 * 640 + 10] = 15;
  fb[50 * 640 + 600] = 15;
  encoder.frame(fb, 80, 31, false, out);
  EXPECT_TRUE(out.find("\x1B[3;2H\x1BP") != std::string::npos)
      << "the image starts on row 3, column 2";
  // The changed area is a single box: cell columns 1 to 75 are 600 pixels and cell rows 2 and 3
  // are 32. Its top-left corner is pixel (8, 32) of the picture, which is what the coordinates
  // below subtract.
  const Sixel img = decode_sixel(out);
  EXPECT_EQ(img.height, 32);
  EXPECT_EQ(img.width, 75 * 8);
  EXPECT_EQ(img.at(10 - 8, 40 - 32), 15);
  EXPECT_EQ(img.at(600 - 8, 50 - 32), 15);
  // A pixel that did not change but lies in the box is sent again in its own colour, here the red
  // of the left half.
  EXPECT_EQ(img.at(10 - 8, 41 - 32), 4);
}

// The keys of every kitty graphics command in `out`, in order.
std::vector<std::string> kitty_commands(const std::string& out) {
  std::vector<std::string> keys;
  for (std::size_t at = out.find("\x1B_G"); at != std::string::npos;
       at = out.find("\x1B_G", at + 1)) {
    // The keys end at the ";" before the data, or at the closing Esc when a command has no data,
    // as a deletion has none.
    const std::size_t end = out.find_first_of(";\x1B", at + 3);
    keys.push_back(out.substr(at + 3, end - at - 3));
  }
  return keys;
}

bool has_key(const std::string& keys, const std::string& key) {
  // The commas around both strings make only whole keys match: "x=30" is not found in "x=300", nor
  // "i=73" in "i=7301".
  return ("," + keys + ",").find("," + key + ",") != std::string::npos;
}

TEST(Graphics, KittyFramesAreSmallPngsReplacedWithoutAnEmptyPlace) {
  for (const bool edits : {false, true}) {
    host::TerminalCaps caps;
    caps.pixels = host::PixelMode::kitty;
    caps.kitty_frame_edits = edits;
    caps.cell_width = 8;
    caps.cell_height = 16;
    host::GraphicsEncoder encoder(caps);
    std::vector<std::uint8_t> fb = halves();
    std::string first;
    encoder.frame(fb, 80, 31, true, first);
    std::vector<std::string> cmds = kitty_commands(first);
    ASSERT_FALSE(cmds.empty());
    // a=T sends a picture and shows it at once, f=100 says the data is a PNG, and q=2 keeps the
    // terminal from answering, as an answer would arrive among the typed keys.
    EXPECT_TRUE(has_key(cmds[0], "a=T") && has_key(cmds[0], "f=100") && has_key(cmds[0], "q=2"))
        << cmds[0];
    EXPECT_LT(first.size(), 4000u) << "a compressed picture";

    std::string same;
    encoder.frame(fb, 80, 31, false, same);
    EXPECT_EQ(same, "") << "an unchanged framebuffer";

    // A line one pixel wide and ten high at column 300, rows 200 to 209, so an edit must start
    // exactly at x=300, y=200.
    for (int y = 200; y < 210; ++y) fb[static_cast<std::size_t>(y * 640 + 300)] = 14;
    std::string next;
    encoder.frame(fb, 80, 31, false, next);
    cmds = kitty_commands(next);
    ASSERT_FALSE(cmds.empty());
    for (const std::string& c : cmds)
      EXPECT_FALSE(has_key(c, "a=d") && !has_key(c, "i=7301")) << "only the old image goes: " << c;
    if (edits) {
      // With edits the image keeps its number: a=f with r=1 paints over part of its first frame,
      // so nothing has to be placed or deleted.
      ASSERT_EQ(cmds.size(), 1u);
      EXPECT_TRUE(has_key(cmds[0], "a=f") && has_key(cmds[0], "r=1") && has_key(cmds[0], "x=300") &&
                  has_key(cmds[0], "y=200") && has_key(cmds[0], "i=7301"))
          << cmds[0];
    } else {
      // The new picture is placed first, the old one deleted after.
      ASSERT_EQ(cmds.size(), 2u);
      // Without edits the picture gets the next number, 7302, while 7301 is still on the screen.
      // Deleting 7301 first would leave the place empty for a moment.
      EXPECT_TRUE(has_key(cmds[0], "a=T") && has_key(cmds[0], "i=7302")) << cmds[0];
      EXPECT_TRUE(has_key(cmds[1], "a=d") && has_key(cmds[1], "i=7301")) << cmds[1];
    }
  }
}

}  // namespace

TEST(Graphics, APictureStaysBoundedWhateverCellSizeTheTerminalReports) {
  // A terminal that says its 80 × 25 cells are 100000 × 100000 pixels, or 2000000000.
  for (const int px : {100000, 2000000000}) {
    // The larger size gives cells of 25000000 × 80000000 pixels. 80 columns of them come to
    // 2000000000, just below the largest 32-bit int, so arithmetic that multiplies any further in
    // int would overflow.
    host::TerminalCaps caps;
    caps.pixels = host::PixelMode::sixel;
    caps.cell_width = px / 80;
    caps.cell_height = px / 25;
    host::GraphicsEncoder encoder(caps);
    std::string out;
    encoder.frame(halves(), 80, 25, true, out);
    const Sixel img = decode_sixel(out);
    // Whatever the terminal claims, the image may be at most four times the framebuffer each way,
    // 2560 × 1920. Its size must also stay above zero, so a limit that gave an empty picture would
    // fail as well.
    EXPECT_LE(img.width, 4 * 640) << px;
    EXPECT_LE(img.height, 4 * 480) << px;
    EXPECT_GT(img.width, 0) << px;
  }
}

TEST(Graphics, AKittyEditOfAFewPixelsSendsThemAsTheyAre) {
  host::TerminalCaps caps;
  caps.pixels = host::PixelMode::kitty;
  caps.kitty_frame_edits = true;
  caps.cell_width = 8;
  caps.cell_height = 16;
  host::GraphicsEncoder encoder(caps);
  std::vector<std::uint8_t> fb = halves();
  std::string out;
  encoder.frame(fb, 80, 31, true, out);
  out.clear();
  // Two pixels one above the other make the smallest edit of more than one row: s=1 wide and v=2
  // high, at x=20, y=10. f=24 marks plain RGB bytes where the larger pictures go as PNG.
  fb[10 * 640 + 20] = 14;
  fb[11 * 640 + 20] = 14;
  encoder.frame(fb, 80, 31, false, out);
  const std::vector<std::string> keys = kitty_commands(out);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(has_key(keys[0], "f=24") && has_key(keys[0], "s=1") && has_key(keys[0], "v=2") &&
              has_key(keys[0], "x=20") && has_key(keys[0], "y=10"))
      << keys[0];
  // Two pixels of FFFF55: six bytes, eight in base64.
  EXPECT_NE(out.find(";//9V//9V\x1B\\"), std::string::npos) << out;
}

TEST(Graphics, AKittyPictureRenewedIsSentWholeAsANewImage) {
  host::TerminalCaps caps;
  caps.pixels = host::PixelMode::kitty;
  caps.kitty_frame_edits = true;
  caps.cell_width = 8;
  caps.cell_height = 16;
  host::GraphicsEncoder encoder(caps);
  std::vector<std::uint8_t> fb = halves();
  std::string out;
  encoder.frame(fb, 80, 31, true, out);
  // Fills the top 100 rows, 64000 pixels across the whole width. That is still sent as an edit,
  // but it is counted in large_edits().
  std::fill(fb.begin(), fb.begin() + 640 * 100, std::uint8_t{9});
  out.clear();
  encoder.frame(fb, 80, 31, false, out);
  EXPECT_EQ(encoder.large_edits(), 1u);
  ASSERT_EQ(kitty_commands(out).size(), 1u);
  EXPECT_TRUE(has_key(kitty_commands(out)[0], "a=f"));
  // The framebuffer stays the same from here on, so a frame that writes anything does so because
  // of renew() alone: it sends the whole picture again as a new image, although this terminal
  // takes edits.
  encoder.renew();
  out.clear();
  encoder.frame(fb, 80, 31, false, out);
  const std::vector<std::string> keys = kitty_commands(out);
  ASSERT_FALSE(keys.empty());
  EXPECT_TRUE(has_key(keys[0], "a=T")) << keys[0];
  EXPECT_TRUE(has_key(keys.back(), "a=d")) << "the old image goes after the new one";
}
