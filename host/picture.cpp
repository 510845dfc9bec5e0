#include "host/picture.h"

#include <algorithm>
#include <array>

#include "pc/video.h"

namespace host {

namespace {

std::uint32_t pixel(std::uint32_t rgb, PixelOrder order) {
  if (order == PixelOrder::xrgb) return rgb;
  const std::uint32_t r = rgb >> 16 & 0xFF;
  const std::uint32_t g = rgb >> 8 & 0xFF;
  const std::uint32_t b = rgb & 0xFF;
  return 0xFF000000u | b << 16 | g << 8 | r;  // little-endian: R first in memory
}

}  // namespace

void stretch_frame(const pc::vga::Frame& frame, pc::vga::Size size, std::span<std::uint32_t> out, int pitch,
                   PixelOrder order) {
  if (frame.width <= 0 || frame.height <= 0) return;
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = pixel(pc::vga_palette[i], order);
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
      for (int x = 0; x < size.width; ++x) dst[x] = colours[src[x] & 0x0F];
    } else {
      for (int x = 0; x < size.width; ++x) dst[x] = colours[src[source_x[x]] & 0x0F];
    }
  }
}

std::uint64_t PicturePresenter::phase(const pc::Video& video, std::chrono::nanoseconds t) const {
  return pc::vga::blink_phase(video, shown_.blinking_cells(), raster_.ice, t);
}

std::optional<std::chrono::nanoseconds> PicturePresenter::next_change(
    const pc::Video& video, std::chrono::nanoseconds t) const {
  std::optional<std::chrono::nanoseconds> next;
  if (held_back_) next = last_present_ + pc::vga::frame_interval;
  if (phase(video, t) != 0) {
    const auto at = pc::vga::next_blink_step(t);
    if (!next || at < *next) next = at;
  }
  return next;
}

PicturePresenter::Shown PicturePresenter::present(const pc::Video& video, std::chrono::nanoseconds t,
                                                  bool forced, bool redraw) {
  // The phase counts only once the cells are known to blink; a page that just started to
  // blink is a changed page anyway.
  const std::uint64_t phase_now = phase(video, t);
  const bool changed = shown_.differs(video, phase_now);
  if (!changed && !redraw) {
    held_back_ = false;
    return Shown::nothing;
  }
  if (!forced && t - last_present_ < pc::vga::frame_interval) {
    held_back_ = true;
    return Shown::nothing;
  }
  held_back_ = false;
  last_present_ = t;
  if (!changed) return Shown::again;
  const bool phase_only = !redraw && !shown_.differs(video, shown_.phase());
  shown_.take(video, phase_now);
  previous_.swap(frame_.pixels);
  pc::vga::rasterize(video, raster_, pc::vga::frame_at(t), frame_);
  // A new blink or cursor phase that shows nothing new (a cursor on a cell drawn in its
  // background colour, say) is not shown again.
  if (phase_only && frame_.pixels == previous_) return Shown::nothing;
  size_ = pc::vga::display_size(frame_.width, frame_.height, true);
  pixels_.resize(static_cast<std::size_t>(size_.width) * size_.height);
  host::stretch_frame(frame_, size_, pixels_, size_.width, order_);
  return Shown::new_picture;
}

}  // namespace host
