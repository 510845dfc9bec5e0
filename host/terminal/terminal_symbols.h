// The 640 × 480 framebuffer as block symbols: scaled to 8 × 8 pixels a cell, each cell's symbol
// and colours chosen by libchafa, and only the cells that now look different written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <chafa.h>

#include "host/terminal/terminal_caps.h"

namespace host {

// The libchafa canvas mode for the terminal's colours (also that of the iTerm2 images).
ChafaCanvasMode chafa_canvas_mode(ColorMode colors);
// The block symbols the terminal's font has, as a new map for libchafa (the caller unrefs it).
ChafaSymbolMap* chafa_block_symbols(bool linux_console);

class SymbolPicture {
 public:
  explicit SymbolPicture(const TerminalCaps& caps);
  ~SymbolPicture();
  SymbolPicture(const SymbolPicture&) = delete;
  SymbolPicture& operator=(const SymbolPicture&) = delete;

  // The picture's size in cells and its top-left cell on the terminal; what the terminal
  // shows is forgotten when they change.
  void place(int columns, int rows, int column, int row);
  // What the terminal shows is unknown (it was painted over): the next frame sends every cell.
  void forget();

  // Appends what takes the terminal from the last frame, `previous` (empty when not known),
  // to `framebuffer` (colour numbers, one byte a pixel, 640 × 480), where only the pixels
  // inside the inclusive rectangle `left`, `top` .. `right`, `bottom` have changed.
  // Each cell comes out as a full conversion of the whole picture would give it: a cell's
  // symbol depends on its own pixels only, so those whose pixels did not change keep theirs,
  // and the rest are converted together; of those, only the cells whose symbol or colours
  // changed are written.
  void frame(std::span<const std::uint8_t> framebuffer, std::span<const std::uint8_t> previous,
             int left, int top, int right, int bottom, std::string& out);

 private:
  struct Cell {
    char32_t ch = 0;  // 0: unknown
    std::int32_t fg = 0, bg = 0;
    bool operator==(const Cell&) const = default;
  };
  // The source pixels that go into an output pixel, with their weights.
  struct Taps {
    std::vector<int> first, count, offset;  // per output pixel, into `weight`
    std::vector<std::uint32_t> weight;
    std::vector<int> cell_first, cell_last;  // the source pixels of each cell, inclusive
  };
  // Whether the source pixels of cell (`cx`, `cy`) differ between the two framebuffers.
  bool cell_changed(const std::uint8_t* now, const std::uint8_t* was, int cx, int cy) const;
  // Scales the pixels of cell (`cx`, `cy`) into `block`, rows `stride` words apart.
  void scale_cell(std::span<const std::uint8_t> framebuffer, int cx, int cy, std::uint32_t* block,
                  std::size_t stride) const;
  // A canvas of `columns` × `rows` cells, made once.
  ChafaCanvas* canvas(int columns, int rows);
  // Writes the cells that differ from what the terminal shows.
  void emit(std::string& out);

  TerminalCaps caps_;
  // The colour each VGA colour number is given to libchafa as.
  std::array<std::uint32_t, 16> source_colours_;
  struct Chafa;
  std::unique_ptr<Chafa> chafa_;
  int columns_ = 0, rows_ = 0, column_ = 0, row_ = 0;
  Taps x_, y_;
  bool known_ = false;               // the terminal shows `shown_`; `work_` is the last frame's
  std::vector<std::uint32_t> work_;  // the picture scaled to 8 × 8 a cell, RGBA bytes
  std::vector<std::uint32_t> strip_;
  std::vector<Cell> cells_;  // each cell as converted
  std::vector<Cell> shown_;  // each cell as the terminal shows it
};

}  // namespace host
