// The 640 × 480 framebuffer as terminal output, by libchafa: pixels where the terminal shows
// them (sixel, kitty, iTerm2), else block symbols, scaled to the terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/terminal/terminal_caps.h"

namespace pc {

class GraphicsEncoder {
 public:
  explicit GraphicsEncoder(const TerminalCaps& caps);
  ~GraphicsEncoder();
  GraphicsEncoder(const GraphicsEncoder&) = delete;
  GraphicsEncoder& operator=(const GraphicsEncoder&) = delete;

  // Appends the frame for a terminal of `columns` × `rows` cells: `framebuffer` (colour
  // numbers, one byte a pixel) in the VGA palette, as large as fits with its 4:3 shape,
  // centred on black. `repaint_border` paints the black around it too (after a mode change
  // or a resize).
  void frame(std::span<const std::uint8_t> framebuffer, int columns, int rows, bool repaint_border,
             std::string& out);

  bool pixels() const { return caps_.pixels != PixelMode::none; }

 private:
  struct Placement {
    int columns = 0, rows = 0;  // the image, in cells
    int column = 0, row = 0;    // its top-left cell
    bool operator==(const Placement&) const = default;
  };
  Placement place(int columns, int rows) const;
  void make_canvas(const Placement& p);

  struct Chafa;
  TerminalCaps caps_;
  std::unique_ptr<Chafa> chafa_;
  Placement placement_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace pc
