// The VGA text fonts of the two text modes, the 256 glyphs of code page 437 each, one byte a
// pixel row with the leftmost pixel in the top bit. Compiled from Debian's console fonts.
#pragma once

#include <cstdint>

namespace pc::vga {

extern const std::uint8_t font8x16[256][16];
extern const std::uint8_t font8x8[256][8];

}  // namespace pc::vga
