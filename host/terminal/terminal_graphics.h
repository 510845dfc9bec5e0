// The 640 × 480 framebuffer as terminal output: kitty images (compressed, replaced in place),
// sixels (the VGA palette, only the cell rows that changed), iTerm2 images (by libchafa) or
// block symbols (libchafa's, only the cells that changed), scaled to the terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/terminal/terminal_caps.h"

namespace host {

class SymbolPicture;

class GraphicsEncoder {
 public:
  explicit GraphicsEncoder(const TerminalCaps& caps);
  ~GraphicsEncoder();
  GraphicsEncoder(const GraphicsEncoder&) = delete;
  GraphicsEncoder& operator=(const GraphicsEncoder&) = delete;

  // Appends the frame for a terminal of `columns` × `rows` cells: `framebuffer` (colour
  // numbers, one byte a pixel) in the VGA palette, as large as fits with its 4:3 shape,
  // centred on black. `repaint_border` paints the black around it too and the whole picture
  // (after a mode change or a resize); otherwise only what changed since the last frame is
  // sent, and nothing when nothing did.
  void frame(std::span<const std::uint8_t> framebuffer, int columns, int rows, bool repaint_border,
             std::string& out);
  // The same for any picture of `width` × `height` colour numbers (the text screen as the
  // rasterizer draws it), shown with the shape of `shape_width` × `shape_height`. Kitty images
  // and sixels only (block symbols draw the framebuffer alone).
  void picture(std::span<const std::uint8_t> pixels, int width, int height, int shape_width,
               int shape_height, int columns, int rows, bool repaint_border, std::string& out);

  bool pixels() const { return caps_.pixels != PixelMode::none; }

  // The next frame sends the whole picture anew (kitty: a new image over the old) even where
  // little changed. kitty, when several edits come between two of its repaints, can show only
  // the last of them (the others stay stale on screen until the picture is sent again), so
  // after a burst of edits the picture is renewed once.
  void renew() { renew_ = true; }
  // Kitty edits of more than a few cells (a blinking cursor's are not counted) sent so far.
  std::uint64_t large_edits() const { return large_edits_; }

 private:
  struct Placement {
    int columns = 0, rows = 0;  // the image, in cells
    int column = 0, row = 0;    // its top-left cell
    bool operator==(const Placement&) const = default;
  };
  // The framebuffer's pixels that differ from the last frame's.
  struct Change {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
    bool empty() const { return right < left; }
  };
  Placement place(int columns, int rows) const;
  Change changed(std::span<const std::uint8_t> framebuffer, bool whole) const;
  void kitty_frame(std::span<const std::uint8_t> framebuffer, const Change& change, bool whole,
                   std::string& out);
  void sixel_frame(std::span<const std::uint8_t> framebuffer, const Change& change, bool whole,
                   std::string& out);
  void chafa_frame(std::span<const std::uint8_t> framebuffer, std::string& out);
  void make_canvas(const Placement& p);

  struct Chafa;
  TerminalCaps caps_;
  std::unique_ptr<Chafa> chafa_;
  std::unique_ptr<SymbolPicture> symbols_;  // block symbols, where no pixels are shown
  Placement placement_;
  bool canvas_made_ = false;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> shown_;  // the framebuffer as last sent; empty before the first
  unsigned kitty_image_ = 0;         // the image on screen; 0 when none
  bool renew_ = false;
  std::uint64_t large_edits_ = 0;
  // The picture's size, and the shape it is shown with.
  int width_ = 0, height_ = 0;
  int shape_width_ = 0, shape_height_ = 0;
};

}  // namespace host
