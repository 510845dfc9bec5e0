/*
 * Fits a picture into a window in whole pixels, with any space left over split between opposite
 * sides.
 */
#include "host/window/window_picture.h"

#include <algorithm>

namespace host {

Placement place_picture(pc::vga::Size picture, pc::vga::Size window) {
  // Either size at zero would divide by zero below.
  if (picture.width <= 0 || picture.height <= 0) return {0, 0, 0, 0};
  // Rounds down: 720x400 in 1920x1080 gives min(2, 2) = 2, so 1440x800 at (240, 140).
  const int scale = std::min(window.width / picture.width, window.height / picture.height);
  int width = picture.width * scale;
  int height = picture.height * scale;
  if (scale == 0) {
    // Shrunk: the full width or the full height, whichever keeps the other inside.
    if (static_cast<long>(window.width) * picture.height <=
        static_cast<long>(window.height) * picture.width) {
      // 720x400 in 640x480 becomes 640x355.
      width = window.width;
      height = static_cast<int>(static_cast<long>(window.width) * picture.height / picture.width);
    } else {
      height = window.height;
      width = static_cast<int>(static_cast<long>(window.height) * picture.width / picture.height);
    }
  }
  return {(window.width - width) / 2, (window.height - height) / 2, width, height};
}

}  // namespace host
