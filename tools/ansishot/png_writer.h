// Writes a picture as a PNG: each cell its glyph of the VGA font in the VGA palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace ansishot {

// The pixels of one pixel row of the picture, one palette index (0..15) a pixel: text row
// `row`, glyph line `line`. Blinking cells are drawn in their visible phase.
void render_line(const Picture& picture, int row, int line, std::uint8_t* pixels);

// Writes `picture` to `path` as a 640-pixel-wide palette PNG; on failure returns false and
// says why in `error`.
bool write_png(const Picture& picture, const std::string& path, std::string& error);

}  // namespace ansishot
