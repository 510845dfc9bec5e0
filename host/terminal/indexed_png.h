// A 16-colour picture as a PNG file in memory: four bits a pixel, the VGA palette, zlib at its
// best compression. The kitty graphics protocol takes it as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host {

// The PNG of the `width` × `height` rectangle at (`left`, `top`) of a framebuffer `stride`
// pixels wide (colour numbers 0..15, one byte a pixel).
std::string indexed_png(std::span<const std::uint8_t> framebuffer, int stride, int left, int top,
                        int width, int height);

}  // namespace host
