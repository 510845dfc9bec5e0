// ansishot: the screen it takes with the viewer's renderer, its cell dump and its PNG.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ansishot/cell_dump.h"
#include "ansishot/png_writer.h"
#include "ansishot/shot.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs short ANSI strings through shoot() and checks the resulting Picture cell by cell, as a hex
// dump, or as a PNG decoded again with libpng. The usual path is file() to store the bytes, shot()
// to draw them, write_png() to save the picture and read_png() to bring the pixels back for
// Rgb::at(). Checks on text alone stop at the Picture and use row_text(). GoogleTest builds a new
// fixture object for each test, so files are shared only within one test. There shot() reuses one
// file name, so a second call replaces the art while the earlier Picture is still being compared.
class AnsishotTest : public ::testing::Test {
 protected:
  // Binary mode keeps CR, LF and bytes above 7Fh as given. The stream is a temporary, so it is
  // closed and flushed before the path is returned and another reader can open it at once.
  std::string file(const std::string& name, const std::string& bytes) {
    const fs::path p = dir.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  // Uses EXPECT_TRUE because GoogleTest's ASSERT macros need a function returning void. After a
  // failed shoot() the test therefore goes on with whatever the picture holds.
  ansishot::Picture shot(const std::string& bytes, ansishot::ShotOptions options = {}) {
    ansishot::Picture picture;
    std::string error;
    EXPECT_TRUE(ansishot::shoot(file("art.ans", bytes), options, picture, error)) << error;
    return picture;
  }

  TempDir dir;
};

struct Rgb {
  std::vector<std::uint8_t> pixels;
  unsigned width = 0, height = 0;
  // Packs three bytes as 0xRRGGBB, so FFh, FFh, 55h reads as 0xFFFF55. Nothing checks the range: x
  // and y must lie inside the decoded image.
  std::uint32_t at(unsigned x, unsigned y) const {
    const std::uint8_t* p = &pixels[(y * width + x) * 3];
    return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
};

// On failure the result keeps width and height 0, so a caller's size check fails. The size is
// filled in only once the pixels have been decoded.
Rgb read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgb out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it. RGB gives the three bytes a pixel that Rgb::at() counts on.
  image.format = PNG_FORMAT_RGB;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return out;
  out.width = image.width;
  out.height = image.height;
  return out;
}

// Collects a row's characters and trims the blank end. Blanks at the start stay, so a match also
// proves that the text begins in column 0.
std::string row_text(const ansishot::Picture& picture, int row) {
  std::string s;
  // A cell is two bytes, character then attribute, so a step of 2 picks out the characters.
  for (std::size_t i = 0; i < ansishot::row_bytes; i += 2)
    s += static_cast<char>(picture.row(row)[i]);
  // The explicit length 2 puts the NUL into the set; without it the string would end at the space.
  // Cells that were never written hold character 0, so both kinds of blank must go.
  const std::size_t end = s.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

TEST_F(AnsishotTest, CellDumpIsEightyCellsOfFourHexDigitsARow) {
  const ansishot::Picture picture = shot("\x1b[1;31mA\x1b[0;44mb");
  const std::string dump = ansishot::cell_dump(picture);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = dump.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(dump.substr(start, end - start));
  ASSERT_EQ(lines.size(), 25u);
  // 80 cells of 4 digits and a newline make 321 bytes a row, the last row included.
  ASSERT_EQ(dump.size(), 25u * 321);
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), 320u);
    EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
  }
  // 'A' is 41h with bright red on black, 0Ch; 'b' is 62h with grey on blue, 17h, since the 0 drops
  // the bold. The third cell is untouched: 0000.
  EXPECT_EQ(lines[0].substr(0, 12), "410c62170000");
  EXPECT_EQ(lines[1], std::string(320, '0'));
}

TEST_F(AnsishotTest, TakesTheModeAndTheMonochromeOption) {
  const std::string art = "\x1b[32mX";
  const ansishot::Picture tall = shot(art, {.rows = 50});
  EXPECT_EQ(tall.rows(), 50);
  EXPECT_EQ(tall.char_height, 8);
  // Colour keeps green as attribute 02h; the monochrome shot of the same bytes below turns it into
  // 07h.
  EXPECT_EQ(tall.row(0)[1], 0x02);
  const ansishot::Picture mono = shot(art, {.mono = true});
  EXPECT_EQ(mono.rows(), 25);
  EXPECT_EQ(mono.char_height, 16);
  EXPECT_EQ(mono.row(0)[0], 'X');
  EXPECT_EQ(mono.row(0)[1], 0x07);
}

TEST_F(AnsishotTest, FullKeepsEveryRowScrolledOffTheTop) {
  std::string art;
  for (int i = 0; i < 100; ++i) art += "line " + std::to_string(i) + "\r\n";
  for (const int rows : {25, 50}) {
    const ansishot::Picture screen = shot(art, {.rows = rows});
    const ansishot::Picture whole = shot(art, {.rows = rows, .full = true});
    ASSERT_EQ(screen.rows(), rows);
    // 100 line ends from row 0: the last rows - 1 of them move down, the rest scroll.
    ASSERT_EQ(whole.rows(), 101) << rows;
    for (int i = 0; i < 100; ++i) EXPECT_EQ(row_text(whole, i), "line " + std::to_string(i));
    EXPECT_EQ(row_text(whole, 100), "");
    EXPECT_EQ(row_text(screen, 0), "line " + std::to_string(101 - rows));
  }
}

// Only scrolling adds rows to a full picture; the cleared "top" is gone. "new" in column 0 of row
// 0 also shows that the clear moves the cursor home.
TEST_F(AnsishotTest, ClearingTheScreenScrollsNothingOff) {
  const ansishot::Picture whole = shot("top\x1b[2Jnew", {.full = true});
  EXPECT_EQ(whole.rows(), 25);
  EXPECT_EQ(row_text(whole, 0), "new");
}

TEST_F(AnsishotTest, PngHasTheFontsCellSizeAndTheVgaColours) {
  // Cell 0: a full block in yellow on blue; cell 1: a blinking 'A' in light red on cyan;
  // cell 2: a blank on brown.
  const std::string art =
      "\xdb"
      "\x1b[0;5;1;31;46mA\x1b[0;43m ";
  struct Case {
    int rows;
    unsigned height;
    unsigned cell_height;
  };
  // Both modes come to 400 lines, 25 x 16 and 50 x 8, so the cell height has to be checked through
  // pixels inside the cells.
  for (const Case c : {Case{25, 400, 16}, Case{50, 400, 8}}) {
    const ansishot::Picture picture = shot("\x1b[1;33;44m" + art, {.rows = c.rows});
    const std::string out = (dir.path() / "shot.png").string();
    std::string error;
    ASSERT_TRUE(ansishot::write_png(picture, out, error)) << error;
    const Rgb png = read_png(out);
    ASSERT_EQ(png.width, 640u);
    ASSERT_EQ(png.height, c.height);
    EXPECT_EQ(png.at(0, 0), 0xFFFF55u);
    // The opposite corner of cell 0: a full block covers its cell to the last column and line,
    // whichever font is used.
    EXPECT_EQ(png.at(7, c.cell_height - 1), 0xFFFF55u);
    EXPECT_EQ(png.at(8, 0), 0x00AAAAu);  // the A's background, top line
    // Columns 16 to 23 belong to cell 2, and a blank shows only background. Colour 6 on the VGA is
    // brown, AA5500h, not the dark yellow AAAA00h.
    EXPECT_EQ(png.at(16 + 4, c.cell_height / 2), 0xAA5500u);
    EXPECT_EQ(png.at(639, c.height - 1), 0x000000u);
    bool lit = false;  // the A's glyph shows in light red: blinking cells in their visible phase
    for (unsigned y = 0; y < c.cell_height; ++y)
      for (unsigned x = 8; x < 16; ++x) lit = lit || png.at(x, y) == 0xFF5555u;
    EXPECT_TRUE(lit);
  }
}

TEST_F(AnsishotTest, FullPngIsAsTallAsThePicture) {
  std::string art;
  for (int i = 0; i < 60; ++i)
    art += "\x1b[" + std::to_string(31 + i % 7) + "m" + std::to_string(i) + "\r\n";
  const ansishot::Picture whole = shot(art, {.full = true});
  // 24 of the 60 line ends move down and 36 scroll: 36 + 25 = 61 rows, the last one empty.
  ASSERT_EQ(whole.rows(), 61);
  const std::string out = (dir.path() / "tall.png").string();
  std::string error;
  ASSERT_TRUE(ansishot::write_png(whole, out, error)) << error;
  const Rgb png = read_png(out);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 61u * 16);
}

TEST_F(AnsishotTest, ReportsWhatCannotBeReadOrWritten) {
  ansishot::Picture picture;
  std::string error;
  EXPECT_FALSE(ansishot::shoot((dir.path() / "missing.ans").string(), {}, picture, error));
  EXPECT_NE(error.find("missing.ans"), std::string::npos);
  // A directory exists, so this refusal can't come from a missing name as the one above does.
  EXPECT_FALSE(ansishot::shoot(dir.path().string(), {}, picture, error));

  const ansishot::Picture drawn = shot("x");
  EXPECT_FALSE(ansishot::write_png(drawn, (dir.path() / "no/such/dir.png").string(), error));
  EXPECT_NE(error.find("dir.png"), std::string::npos);
}

// The rasterizer's options shape the PNG: cell width, iCE colours, the 4:3 stretch, scaling.
TEST_F(AnsishotTest, PngOptionsShapeThePicture) {
  // Cell 0: a horizontal line (C4h) in white; cell 1: a blinking blank on bright red (iCE).
  const ansishot::Picture picture = shot("\xc4\x1b[5;41m ");
  const ansishot::Picture tall = shot("\xc4", {.rows = 50});
  struct Case {
    const ansishot::Picture* picture;
    ansishot::PngOptions options;
    unsigned width, height;
  };
  // Width is 80 x 8 or 80 x 9. The aspect option makes the height three quarters of the width, 720
  // giving 540, and scale multiplies both sides afterwards: 640 x 480 by 3 is 1920 x 1440. A
  // thumbnail keeps the proportions: 400 x 160 / 640 = 100.
  const Case cases[] = {
      {&picture, {}, 640, 400},
      {&picture, {.raster = {.nine_dot = true}}, 720, 400},
      {&picture, {.raster = {}, .aspect = true}, 640, 480},
      {&picture, {.raster = {.nine_dot = true}, .aspect = true}, 720, 540},
      {&picture, {.raster = {}, .scale = 2}, 1280, 800},
      {&picture, {.raster = {}, .aspect = true, .scale = 3}, 1920, 1440},
      {&picture, {.raster = {}, .thumb_width = 160}, 160, 100},
      {&picture, {.raster = {.nine_dot = true}, .thumb_width = 360}, 360, 200},
      {&tall, {.raster = {}, .aspect = true}, 640, 480},
  };
  for (const Case& c : cases) {
    const std::string out = (dir.path() / "shape.png").string();
    std::string error;
    ASSERT_TRUE(ansishot::write_png(*c.picture, out, error, c.options)) << error;
    const Rgb png = read_png(out);
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    // png_size() works from the row count, font height and options alone, and must agree with the
    // file that write_png() produced.
    const ansishot::PngSize size =
        ansishot::png_size(c.picture->rows(), c.picture->char_height, c.options);
    EXPECT_EQ(size.width, static_cast<int>(c.width));
    EXPECT_EQ(size.height, c.height);
  }
  const std::string out = (dir.path() / "cells.png").string();
  std::string error;
  ASSERT_TRUE(ansishot::write_png(picture, out, error, {.raster = {.nine_dot = true}}));
  Rgb png = read_png(out);
  // Guards the loop's comparison, which two columns of plain background would also satisfy: some
  // line must really be drawn in grey.
  bool joined = false;  // the line's ninth column repeats its eighth
  for (unsigned y = 0; y < 16; ++y) {
    EXPECT_EQ(png.at(8, y), png.at(7, y)) << y;
    joined = joined || png.at(8, y) == 0xAAAAAAu;
  }
  EXPECT_TRUE(joined);
  EXPECT_EQ(png.at(9 + 4, 8), 0xAA0000u);  // blink bit, no iCE: the dark background
  ASSERT_TRUE(ansishot::write_png(picture, out, error, {.raster = {.ice = true}}));
  png = read_png(out);
  // Without nine_dot, cell 1 starts at x = 8 instead of 9. With iCE colours the blink bit
  // brightens the background, so red AA0000h becomes FF5555h.
  EXPECT_EQ(png.at(8 + 4, 8), 0xFF5555u);
}

TEST_F(AnsishotTest, PngsPassPngcheck) {
  std::string art;
  for (int i = 0; i < 40; ++i) art += "\x1b[" + std::to_string(40 + i % 8) + "m\xb1\xdb\r\n";
  const ansishot::Picture whole = shot(art, {.full = true});
  // Covers the plain path, nine-dot cells, a thumbnail width that doesn't divide 640 evenly, and
  // four threads.
  for (const ansishot::PngOptions& options :
       {ansishot::PngOptions{}, ansishot::PngOptions{.raster = {.nine_dot = true}},
        ansishot::PngOptions{.raster = {}, .thumb_width = 101},
        ansishot::PngOptions{.raster = {}, .threads = 4}}) {
    const std::string out = (dir.path() / "check.png").string();
    std::string error;
    ASSERT_TRUE(ansishot::write_png(whole, out, error, options)) << error;
    // Needs the pngcheck program on the PATH; system() returns 0 only if it ran and exited with 0.
    EXPECT_EQ(std::system(("pngcheck -q " + out).c_str()), 0);
  }
}

// A PNG appears under its name complete or not at all: a file already there stays as it was
// until the new one is finished, and nothing else is left in the folder.
TEST_F(AnsishotTest, PngIsNeverLeftHalfWritten) {
  const std::string out = file("keep.png", "old");
  const ansishot::Picture picture = shot("x");
  {
    ansishot::PngPictureWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(out, 16, {}, error)) << error;
    writer.add_text_row(picture.row(0));
  }  // given up without finishing
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  std::string error;
  ASSERT_TRUE(ansishot::write_png(picture, out, error)) << error;
  EXPECT_EQ(read_png(out).height, 400u);
  // Counted after both the abandoned and the completed write, so a leftover temporary file from
  // either would raise the number.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);  // art.ans and keep.png
}

TEST_F(AnsishotTest, RefusesWhatIsNotARegularFile) {
  const std::string fifo = (dir.path() / "fifo.ans").string();
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. If
  // shoot() opened it that way, this test would hang rather than fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ansishot::Picture picture;
  std::string error;
  EXPECT_FALSE(ansishot::shoot(fifo, {}, picture, error));  // at once, never waiting on it
  EXPECT_NE(error.find("fifo.ans: not a regular file"), std::string::npos) << error;
}

// The art is cut where asked (the part before a SAUCE record).
TEST_F(AnsishotTest, DrawsOnlyTheArtBytes) {
  // Only the first 3 of the 5 bytes reach the screen.
  const ansishot::Picture picture = shot("drawn", {.art_bytes = 3});
  EXPECT_EQ(row_text(picture, 0), "dra");
}

}  // namespace
