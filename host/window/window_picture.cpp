#include "host/window/window_picture.h"

#include <algorithm>
#include <vector>

namespace host {

void stretch_frame(const pc::vga::Frame& frame, pc::vga::Size size, std::span<std::uint32_t> out,
                   int pitch) {
  if (frame.width <= 0 || frame.height <= 0) return;
  std::vector<int> source_x(static_cast<std::size_t>(size.width));
  for (int x = 0; x < size.width; ++x) source_x[x] = x * frame.width / size.width;
  const bool same_width = size.width == frame.width;
  int previous = -1;
  for (int y = 0; y < size.height; ++y) {
    const int source_y = y * frame.height / size.height;
    std::uint32_t* dst = out.data() + static_cast<std::size_t>(y) * pitch;
    if (source_y == previous) {  // a line drawn twice: copy the one above
      std::copy_n(dst - pitch, size.width, dst);
      continue;
    }
    previous = source_y;
    const std::uint8_t* src =
        frame.pixels.data() + static_cast<std::size_t>(source_y) * frame.width;
    if (same_width) {
      for (int x = 0; x < size.width; ++x) dst[x] = pc::vga_palette[src[x] & 0x0F];
    } else {
      for (int x = 0; x < size.width; ++x) dst[x] = pc::vga_palette[src[source_x[x]] & 0x0F];
    }
  }
}

Placement place_picture(pc::vga::Size picture, pc::vga::Size window) {
  if (picture.width <= 0 || picture.height <= 0) return {0, 0, 0, 0};
  const int scale = std::min(window.width / picture.width, window.height / picture.height);
  int width = picture.width * scale;
  int height = picture.height * scale;
  if (scale == 0) {
    // Shrunk: the full width or the full height, whichever keeps the other inside.
    if (static_cast<long>(window.width) * picture.height <=
        static_cast<long>(window.height) * picture.width) {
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
