/*
 * Turns text cells into a string of colour codes and glyphs, a line for each row.
 * print_last_screen() finds the last row worth printing and print_screen() prints down to it.
 */
#include "host/last_screen.h"

#include <algorithm>

namespace host {

std::string print_screen(const std::uint8_t* cells, int last_row, ColorMode mode, Charset charset) {
  const ColorCodes colors(mode);
  const GlyphTable& glyphs = glyphs_for(charset);
  std::string out;
  for (int row = 0; row <= last_row; ++row) {
    // The reset that ends each row drops the terminal's colours, so the pen starts afresh too.
    Pen pen;
    for (int c = 0; c < text_columns; ++c) {
      const std::uint8_t ch = cells[2 * (row * text_columns + c)];
      const std::uint8_t attr = cells[2 * (row * text_columns + c) + 1];
      // Attribute bit 7 is masked off: 0x9F selects 15 on 1.
      colors.select(attr & 0x0F, attr >> 4 & 0x07, pen, out);
      const Glyph& g = glyphs[ch];
      out.append(g.bytes, static_cast<std::size_t>(g.size));
    }
    out += "\x1B[0m\r\n";
  }
  return out;
}

namespace {

bool blank_cell(const std::uint8_t* cell) {
  const std::uint8_t ch = cell[0];
  // A blank on a coloured background still shows, so it does not count as blank.
  return (ch == 0x00 || ch == 0x20 || ch == 0xFF) && (cell[1] & 0x70) == 0;
}

}  // namespace

std::string print_last_screen(const pc::Video& video, ColorMode mode, Charset charset) {
  const std::uint8_t* cells = video.page(video.active_page());
  // The search below stops at the cursor's row, which is printed even when blank.
  int last = std::min<int>(video.cursor(video.active_page()).row, video.rows() - 1);
  for (int row = video.rows() - 1; row > last; --row) {
    bool empty = true;
    for (int c = 0; c < text_columns && empty; ++c)
      empty = blank_cell(cells + 2 * (row * text_columns + c));
    if (!empty) {
      last = row;
      break;
    }
  }
  return print_screen(cells, last, mode, charset);
}

}  // namespace host
