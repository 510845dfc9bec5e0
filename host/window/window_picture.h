// The rasterizer's frame as the window shows it: stretched to its 4:3 size, in RGB, and placed
// in the window at the largest whole multiple that fits.
#pragma once

#include <cstdint>
#include <span>

#include "pc/vga_raster.h"

namespace host {

// The frame at `size` (its 4:3 display size), one 0x00RRGGBB pixel each, `pitch` pixels from
// one row to the next. Each picture row and column takes the frame's pixel it falls on, so a
// 400-line text frame shows at 540 lines with every line drawn once or twice.
void stretch_frame(const pc::vga::Frame& frame, pc::vga::Size size, std::span<std::uint32_t> out,
                   int pitch);

// Where a picture of `picture` size goes in a window of `window` pixels: at the largest whole
// scale that fits, centred; in a window smaller than the picture, shrunk to fit with its
// aspect kept.
struct Placement {
  int x, y, width, height;
  bool operator==(const Placement&) const = default;
};
Placement place_picture(pc::vga::Size picture, pc::vga::Size window);

}  // namespace host
