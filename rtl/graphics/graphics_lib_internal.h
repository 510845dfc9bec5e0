// What the graphics library's files share: its state and the pixel writer that charges time.
#pragma once

#include <cstdint>

#include "rtl/graphics/graphics_lib.h"

namespace rtl::gfx {

// The drawing state that opening graphics sets to its default.
struct Style {
  int color = 15;
  int fill_pattern = solid_fill;
  int fill_color = 15;
  int font = default_font;
  int charsize = 1;
};

// The library's state for one boot of the machine.
struct State {
  std::uint64_t boot = 0;
  bool driver_registered = false;
  bool font_registered = false;
  bool open = false;
  int result = graph_ok;
  std::uint8_t text_mode_before = 3;
  Style style;

  std::uint64_t pixels = 0;  // written since the last flush
};

// The state, started afresh at the first use after a boot.
State& state();

// Whether drawing can go on; when graphics is not open the result says so.
bool drawing();

// Writes one pixel (clipped to the screen) and counts it.
void plot(int x, int y, std::uint8_t color);
// Writes a pixel in the fill: the fill colour where the pattern has a bit, else black.
void plot_fill(int x, int y);
// A horizontal run of fill pixels, x0..x1 inclusive.
void fill_span(int x0, int x1, int y);
// A line of pixels, both ends included.
void draw_line(int x1, int y1, int x2, int y2, std::uint8_t color);
// The time the pixels written took on a period PC, and a redraw for the host.
void flush();

}  // namespace rtl::gfx
