// The escape codes that give a terminal cell one of the 16 PC text colours, and the colours a
// terminal has by what its environment says.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace host {

enum class ColorMode {
  direct,       // 24-bit colour: the VGA palette exactly
  indexed256,   // the nearest of the 256-colour cube and grey ramp
  ansi16,       // the 16 ANSI colours by name, bright foregrounds as 90-97
  ansi16_bold,  // the same with bright foregrounds as bold (the Linux console)
};

// Looks up an environment variable; null when unset.
using EnvLookup = std::function<const char*(const char*)>;

// The process's own environment.
EnvLookup process_env();

// The colours of the terminal the environment describes: 24-bit from COLORTERM, TERM and the
// variables that terminals known to have it set; 256 by TERM; the Linux console's own.
ColorMode color_mode_from_env(const EnvLookup& env);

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

}  // namespace host
