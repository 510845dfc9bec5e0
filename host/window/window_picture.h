// The picture placed in the window at the largest whole multiple that fits (stretch_frame, in
// host/picture.h, makes it).
#pragma once

#include "host/picture.h"
#include "pc/vga_raster.h"

namespace host {

// Where a picture of `picture` size goes in a window of `window` pixels: at the largest whole
// scale that fits, centred; in a window smaller than the picture, shrunk to fit with its
// aspect kept.
struct Placement {
  int x, y, width, height;
  bool operator==(const Placement&) const = default;
};
Placement place_picture(pc::vga::Size picture, pc::vga::Size window);

}  // namespace host
