// The 16-colour framebuffer as a sixel image: the VGA palette in colour registers 0..15, one
// band of six pixel rows at a time, runs of equal sixels counted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host {

// The framebuffer (colour numbers 0..15, one byte a pixel) scaled by nearest pixel to a
// picture of `width` × `height` pixels.
struct ScaledPicture {
  std::span<const std::uint8_t> framebuffer;
  int source_width = 0, source_height = 0;
  int width = 0, height = 0;
};

// Appends the `w` × `h` pixels at (`left`, `top`) of `picture` as a sixel image. Every pixel
// is painted, so the image covers what was under it; the colour registers hold the VGA
// colours whatever the terminal's text colours are.
void append_sixel(const ScaledPicture& picture, int left, int top, int w, int h, std::string& out);

}  // namespace host
