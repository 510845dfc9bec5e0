// The escape codes that give a terminal cell one of the 16 PC text colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/terminal/terminal_caps.h"

namespace pc {

// The colours the terminal is drawing with; -1 where not known.
struct Pen {
  int fg = -1;
  int bg = -1;
  int bold = -1;  // ansi16_bold only
  void forget() { *this = Pen{}; }
};

// The ANSI colour (0..7) that has the name of PC colour `vga` (0..7): VGA blue is ANSI 4,
// red is 1, brown is 3, cyan is 6.
int ansi_color(int vga);
// The entry of the 256-colour table (16..255, which terminals do not restyle) nearest to
// 0xRRGGBB.
int nearest_256(std::uint32_t rgb);

class ColorCodes {
 public:
  explicit ColorCodes(ColorMode mode);
  ColorMode mode() const { return mode_; }

  // Appends the one SGR sequence that takes `pen` to foreground `fg` (0..15) and background
  // `bg` (0..15), naming only what changes; nothing when the pen has them already.
  void select(int fg, int bg, Pen& pen, std::string& out) const;

 private:
  bool fg_differs(int fg, const Pen& pen) const;
  bool bold_differs(int fg, const Pen& pen) const;

  ColorMode mode_;
  std::array<std::string, 16> fg_;  // the parameters, e.g. "38;2;170;0;0"
  std::array<std::string, 16> bg_;
};

}  // namespace pc
