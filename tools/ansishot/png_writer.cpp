/*
 * Turns a picture of text cells into a 16-colour PNG. write_png owns the file, the libpng structs
 * and two line buffers; encode walks the text rows and, within each, the glyph lines, has
 * render_line fill one byte per pixel, packs the pixels in pairs and passes the row to libpng.
 * Errors inside libpng jump back to encode, which returns false so that write_png can free
 * everything in one place.
 */
#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/vga_font.h"
#include "pc/video.h"

namespace ansishot {

namespace {

constexpr int glyph_width = 8;
constexpr int image_width = columns * glyph_width;

// A height other than 8 selects the 16-line font, so line must stay below char_height.
const std::uint8_t* glyph_row(int char_height, std::uint8_t ch, int line) {
  return char_height == 8 ? &pc::vga::font8x8[ch][line] : &pc::vga::font8x16[ch][line];
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp; this frame holds nothing that needs destroying, so the
// jump back to it leaks nothing. Returns false when libpng gave up.
bool encode(png_structp png, png_infop info, std::FILE* file, const Picture& picture,
            std::uint8_t* line_pixels, std::uint8_t* packed) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  const auto height = static_cast<png_uint_32>(picture.rows() * picture.char_height);
  png_set_IHDR(png, info, image_width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(pc::vga_palette[i] >> 16);
    palette[i].green = static_cast<png_byte>(pc::vga_palette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(pc::vga_palette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  // Text-mode pictures are long runs of few colours: the fastest settings compress them well.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int row = 0; row < picture.rows(); ++row) {
    for (int line = 0; line < picture.char_height; ++line) {
      render_line(picture, row, line, line_pixels);
      // At 4 bits a pixel, PNG puts the left pixel in the high half: 7 and 1 become 0x71.
      for (int x = 0; x < image_width; x += 2)
        packed[x / 2] = static_cast<std::uint8_t>(line_pixels[x] << 4 | line_pixels[x + 1]);
      png_write_row(png, packed);
    }
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

void render_line(const Picture& picture, int row, int line, std::uint8_t* pixels) {
  const std::uint8_t* cell = picture.row(row);
  for (int c = 0; c < columns; ++c, cell += 2, pixels += glyph_width) {
    const std::uint8_t bits = *glyph_row(picture.char_height, cell[0], line);
    const std::uint8_t fg = cell[1] & 0x0F;
    // Bit 7 is the blink bit and is masked off, so 0x9F gives foreground 15 on background 1.
    const std::uint8_t bg = (cell[1] >> 4) & 0x07;
    for (int b = 0; b < glyph_width; ++b) pixels[b] = (bits & (0x80 >> b)) ? fg : bg;
  }
}

bool write_png(const Picture& picture, const std::string& path, std::string& error) {
  // libpng refuses an image of zero height, so this is caught before the file is created.
  if (picture.rows() == 0) {
    error = "the picture has no rows";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<std::uint8_t> line_pixels(image_width);
  std::vector<std::uint8_t> packed(image_width / 2);
  const bool ok = info && encode(png, info, file.get(), picture, line_pixels.data(), packed.data());
  // Runs after success and failure alike, and accepts structs that were not created.
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    error = path + ": the PNG could not be written";
    return false;
  }
  // The last buffered bytes are written here, so a full disk can show up only now.
  if (std::fclose(file.release()) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace ansishot
