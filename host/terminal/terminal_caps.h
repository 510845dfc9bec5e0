// What the terminal can do: colours, synchronized updates, cursor shapes, pixel graphics.
#pragma once

#include <string_view>

#include "host/text_colors.h"

namespace pc {

enum class PixelMode { none, sixel, kitty, iterm2 };

struct TerminalCaps {
  ColorMode colors = ColorMode::ansi16;
  bool synchronized_update = false;  // DEC mode 2026
  bool cursor_shape = true;          // DECSCUSR (CSI Ps SP q)
  bool linux_console = false;
  PixelMode pixels = PixelMode::none;
  bool kitty_frame_edits = false;  // kitty images take a changed rectangle (kitty itself)
  bool vga_palette = false;        // the terminal's 16 colours are the VGA's while it runs
  int cell_width = 0;              // pixels of one cell; 0 when unknown
  int cell_height = 0;
};

// What the environment says about the terminal: colour depth from COLORTERM, TERM and the
// variables that terminals known to have 24-bit colour set; the Linux console by its TERM.
TerminalCaps caps_from_env(const EnvLookup& env);

}  // namespace pc
