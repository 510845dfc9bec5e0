// The rasterizer's frame as a host shows it: stretched to its 4:3 size in the pixel order the
// host's screen takes, and made again only when the display changed, no more often than the
// frame rate. The window and the web page show their pictures through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/display_snapshot.h"
#include "pc/vga_raster.h"

namespace host {

// How a pixel is laid out in a 32-bit word.
enum class PixelOrder {
  xrgb,  // 0x00RRGGBB (SDL's RGB888)
  rgba,  // the bytes R, G, B, 255 in memory, as a canvas's ImageData holds them
};

// The frame at `size` (its 4:3 display size), one pixel a word in `order`, `pitch` pixels from
// one row to the next. Each picture row and column takes the frame's pixel it falls on, so a
// 400-line text frame shows at 540 lines with every line drawn once or twice.
void stretch_frame(const pc::vga::Frame& frame, pc::vga::Size size, std::span<std::uint32_t> out, int pitch,
                   PixelOrder order = PixelOrder::xrgb);

// What a host has shown of the display, and the picture it shows next.
class PicturePresenter {
 public:
  PicturePresenter(pc::vga::RasterOptions raster, PixelOrder order) : raster_(raster), order_(order) {}

  enum class Shown {
    nothing,      // nothing to show: the display looks as it did (or the frame is held back)
    again,        // the picture as before, to be drawn again (`redraw` asked for it)
    new_picture,  // a new picture in pixels()
  };
  // The display as it is at `t`: a new picture when it changed, unless it changed within the
  // frame interval and `forced` is false (the frame is then held back: see next_change).
  // `redraw`: the host's screen lost the picture, which is shown again even if unchanged.
  Shown present(const pc::Video& video, std::chrono::nanoseconds t, bool forced, bool redraw = false);

  // When the picture next changes by itself (a blink or cursor phase, a frame held back);
  // none: not before the display changes.
  std::optional<std::chrono::nanoseconds> next_change(const pc::Video& video,
                                                      std::chrono::nanoseconds t) const;

  // The picture last made: size() pixels, row after row.
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  pc::vga::Size size() const { return size_; }
  // What it was made from.
  const DisplaySnapshot& shown() const { return shown_; }

 private:
  // The blink and cursor phase the picture depends on now, counted from 1 (0 when it depends
  // on neither).
  std::uint64_t phase(const pc::Video& video, std::chrono::nanoseconds t) const;

  pc::vga::RasterOptions raster_;
  PixelOrder order_;
  DisplaySnapshot shown_;
  bool held_back_ = false;  // a frame waits for the frame rate
  std::chrono::nanoseconds last_present_{-std::chrono::hours(1)};
  pc::vga::Frame frame_;
  std::vector<std::uint8_t> previous_;  // the pixels of the frame before
  std::vector<std::uint32_t> pixels_;
  pc::vga::Size size_{0, 0};
};

}  // namespace host
