#include "host/terminal/terminal_sixel.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pc/video.h"

namespace host {

namespace {

void append_number(int n, std::string& out) {
  out += std::to_string(n);
}

// Sixel colours are given in percent; the nearest percent of each channel.
int percent(std::uint32_t rgb, int shift) {
  const int v = static_cast<int>(rgb >> shift & 0xFF);
  return (v * 100 + 127) / 255;
}

// `count` sixels of pattern `bits`, as a repeat where that is shorter.
void append_run(int bits, int count, std::string& out) {
  const char c = static_cast<char>(0x3F + bits);
  if (count > 3) {
    out += '!';
    append_number(count, out);
    out += c;
  } else {
    out.append(static_cast<std::size_t>(count), c);
  }
}

}  // namespace

void append_sixel(const ScaledPicture& picture, int left, int top_row, int width, int height,
                  std::string& out) {
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return;
  // DCS with P2=1 (unset pixels keep what is there), then the raster attributes: square
  // pixels, the image's size.
  out += "\x1BP0;1q\"1;1;";
  append_number(width, out);
  out += ';';
  append_number(height, out);
  // The source column of every image column, and the source row of every image row.
  std::vector<int> source_x(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    source_x[static_cast<std::size_t>(x)] =
        static_cast<int>(static_cast<long>(left + x) * picture.source_width / picture.width);
  auto source_row = [&](int y) {
    return static_cast<int>(static_cast<long>(top_row + y) * picture.source_height /
                            picture.height);
  };
  // The registers of the colours the image uses (a small image, a cursor, needs a few).
  std::uint16_t used = 0;
  for (int y = 0, last = -1; y < height; ++y) {
    const int row = source_row(y);
    if (row == last) continue;
    last = row;
    const std::uint8_t* line =
        picture.framebuffer.data() +
        static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.source_width);
    for (int x = 0; x < width; ++x)
      used = static_cast<std::uint16_t>(used |
                                        1u << (line[source_x[static_cast<std::size_t>(x)]] & 0x0F));
  }
  for (int c = 0; c < 16; ++c) {
    if ((used & 1u << c) == 0) continue;
    const std::uint32_t rgb = pc::vga_palette[static_cast<std::size_t>(c)];
    out += '#';
    append_number(c, out);
    out += ";2;";
    append_number(percent(rgb, 16), out);
    out += ';';
    append_number(percent(rgb, 8), out);
    out += ';';
    append_number(percent(rgb, 0), out);
  }

  // One band: for each pixel column, the colour of each of its six rows.
  std::vector<std::array<std::uint8_t, 6>> band(static_cast<std::size_t>(width));
  for (int top = 0; top < height; top += 6) {
    const int rows = std::min(6, height - top);
    std::uint16_t present = 0;
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* line =
          picture.framebuffer.data() + static_cast<std::size_t>(source_row(top + r)) *
                                           static_cast<std::size_t>(picture.source_width);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t c = line[source_x[static_cast<std::size_t>(x)]] & 0x0F;
        band[static_cast<std::size_t>(x)][static_cast<std::size_t>(r)] = c;
        present = static_cast<std::uint16_t>(present | 1u << c);
      }
    }
    bool first = true;
    for (int c = 0; c < 16; ++c) {
      if ((present & 1u << c) == 0) continue;
      if (!first) out += '$';  // back to the band's start for the next colour
      first = false;
      out += '#';
      append_number(c, out);
      int run_bits = -1, run = 0, pending_blank = 0;
      for (int x = 0; x < width; ++x) {
        int bits = 0;
        for (int r = 0; r < rows; ++r)
          if (band[static_cast<std::size_t>(x)][static_cast<std::size_t>(r)] == c) bits |= 1 << r;
        if (bits == run_bits) {
          ++run;
          continue;
        }
        if (run > 0) {
          // Blank sixels are written only when something follows them.
          if (run_bits == 0) {
            pending_blank += run;
          } else {
            if (pending_blank > 0) append_run(0, pending_blank, out);
            pending_blank = 0;
            append_run(run_bits, run, out);
          }
        }
        run_bits = bits;
        run = 1;
      }
      if (run > 0 && run_bits != 0) {
        if (pending_blank > 0) append_run(0, pending_blank, out);
        append_run(run_bits, run, out);
      }
    }
    if (top + 6 < height) out += '-';  // the next band
  }
  out += "\x1B\\";
}

}  // namespace host
