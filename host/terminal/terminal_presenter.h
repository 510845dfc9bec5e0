// Text frames for the terminal: video memory → changed cells → escape codes, in one string.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/glyphs.h"
#include "host/last_screen.h"
#include "host/terminal/terminal_caps.h"
#include "host/text_colors.h"
#include "pc/video.h"

namespace host {

// The emulated hardware cursor as the terminal should show it.
struct TerminalCursor {
  bool visible = false;
  bool block = false;  // else an underline
  int row = 0;
  int column = 0;
  bool operator==(const TerminalCursor&) const = default;
};

class Presenter {
 public:
  // `terminal_columns` matters only at the right edge: an 80-column terminal wraps there.
  // The glyphs are those `charset` has.
  Presenter(const TerminalCaps& caps, int terminal_columns, Charset charset = Charset::utf8);

  // What the terminal shows is unknown (first frame, resize, after other output): the next
  // frame clears it and paints every cell.
  void invalidate() { valid_ = false; }
  void set_terminal_columns(int columns);
  // The terminal's whole size: what lies right of the 80 columns and below the frame's rows is
  // painted black with every full repaint, whatever the terminal's own background.
  void set_terminal_size(int columns, int rows);

  // Appends to `out` what makes the terminal show `cells` (`rows` × 80 cells of character and
  // attribute) and `cursor`: only the cells that look different from what the terminal shows
  // (a blank, whichever of 00h, 20h and FFh, shows only its background, except under the
  // visible cursor, which takes its cell's foreground), each as its glyph, colour codes only
  // where the colour changes; a large frame inside a synchronized
  // update where the terminal has one. Blinking characters are shown or hidden by `blink_visible`.
  // Appends nothing when nothing changed.
  void frame(const std::uint8_t* cells, int rows, bool blink_visible, const TerminalCursor& cursor,
             std::string& out);

  // Whether the last frame holds a visible character that blinks.
  bool blinking() const { return blinking_; }

 private:
  // A cell as sent: glyph byte (NUL folded to 20h) above the attribute without blink.
  using Look = std::uint16_t;
  static constexpr Look unknown = 0xFFFF;

  void move_to(int row, int column, std::string& out);
  void put(Look look, std::string& out);
  void paint_margin(int rows, std::string& out);

  ColorCodes colors_;
  const GlyphTable& glyphs_;
  bool synchronized_;
  bool cursor_shape_;
  int terminal_columns_;
  int terminal_rows_ = 0;  // 0: unknown, no margin below

  bool valid_ = false;
  int rows_ = 0;
  std::array<Look, text_columns * max_text_rows> shown_{};
  bool blinking_ = false;

  // The terminal's state after what has been written so far.
  Pen pen_;
  int row_ = -1;  // the cursor; -1 when unknown
  int column_ = -1;
  bool wrap_pending_ = false;  // the cursor sits on the last column, the next glyph wraps
  int cursor_visible_ = -1;
  int cursor_block_ = -1;
};

}  // namespace host
