// A freshly booted PC on the headless host with the graphics screen open, and readers of it.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "dos/program.h"
#include "host/headless.h"
#include "pc/machine.h"
#include "rtl/graphics/graphics_lib.h"

using Points = std::set<std::pair<int, int>>;

inline int at(int x, int y) {
  return rtl::getpixel(x, y);
}

// The pixels of the screen that have colour `color`.
inline Points pixels_of(int color) {
  Points p;
  for (int y = 0; y < pc::graphics_height; ++y)
    for (int x = 0; x < pc::graphics_width; ++x)
      if (at(x, y) == color) p.insert({x, y});
  return p;
}

// How many pixels are not black.
inline int lit() {
  int n = 0;
  for (const std::uint8_t c : pc::machine().video.framebuffer()) n += c != 0;
  return n;
}

class Graphics : public ::testing::Test {
 protected:
  Graphics() {
    dos::start(host);
    rtl::registerbgidriver(rtl::egavga_driver);
    rtl::registerbgifont(rtl::sansserif_font);
    int driver = rtl::vga, mode = rtl::vgahi;
    rtl::initgraph(&driver, &mode, "EGAVGA_driver");
  }

  host::HeadlessHost host;
};
