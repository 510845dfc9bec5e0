// What the terminal can do: colours, synchronized updates, cursor shapes, pixel graphics.
#pragma once

#include <string_view>

#include "host/text_colors.h"

namespace host {

enum class PixelMode { none, sixel, kitty, iterm2 };

struct TerminalCaps {
  ColorMode colors = ColorMode::ansi16;
  bool synchronized_update = false;  // DEC mode 2026
  bool cursor_shape = true;          // DECSCUSR (CSI Ps SP q)
  bool linux_console = false;
  PixelMode pixels = PixelMode::none;
  bool kitty_frame_edits = false;  // kitty images take a changed rectangle (kitty itself)
  bool vga_palette = false;        // the terminal's 16 colours are the VGA's while it runs
  bool black_background = false;   // its default background is black while it runs (OSC 11)
  int cell_width = 0;              // pixels of one cell; 0 when unknown
  int cell_height = 0;
};

// The largest sizes a terminal's report is taken for: what a screen can show (a cell of a large
// font on a 4K screen; a window of the smallest font across it). Larger reports are bounded
// to these, so that a broken or hostile terminal cannot make the host paint without end.
inline constexpr int most_cell_width = 64;
inline constexpr int most_cell_height = 128;
inline constexpr int most_terminal_columns = 1000;
inline constexpr int most_terminal_rows = 500;

// What the environment says about the terminal: colour depth from COLORTERM, TERM and the
// variables that terminals known to have 24-bit colour set; the Linux console by its TERM.
TerminalCaps caps_from_env(const EnvLookup& env);

}  // namespace host
