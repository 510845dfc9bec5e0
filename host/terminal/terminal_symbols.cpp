#include "host/terminal/terminal_symbols.h"

#include <chafa.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <utility>

#include "host/text_colors.h"
#include "pc/video.h"

namespace host {

namespace {

// A colour that the cell does not show: a space's foreground, a full block's background.
constexpr std::int32_t unseen = -2;

// Pixels of a cell as libchafa works on them.
constexpr int cell_pixels = 8;
// Dirty cells are converted packed into strips this many cells wide.
constexpr int strip_columns = 32;

// The RGBA bytes of an opaque colour in memory order, as one word.
std::uint32_t rgba_word(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(b), 0xFF};
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void append_number(int n, std::string& out) {
  out += std::to_string(n);
}

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The SGR parameters that make `color` (as libchafa gives it in `mode`: 0xRRGGBB in direct
// colour, else the terminal's colour number) the foreground or the background.
void append_color(ColorMode mode, bool background, std::int32_t color, std::string& out) {
  if (color < 0) color = 0;  // transparent: none in a picture without alpha
  switch (mode) {
    case ColorMode::direct:
      out += background ? "48;2;" : "38;2;";
      append_number(color >> 16 & 0xFF, out);
      out += ';';
      append_number(color >> 8 & 0xFF, out);
      out += ';';
      append_number(color & 0xFF, out);
      return;
    case ColorMode::indexed256:
      out += background ? "48;5;" : "38;5;";
      append_number(color, out);
      return;
    case ColorMode::ansi16:
    case ColorMode::ansi16_bold:
      append_number((background ? 40 : 30) + (color & 7) + (color >= 8 ? 60 : 0), out);
      return;
  }
}

// The weights by which the `out` output pixels take the `in` source pixels of a line: each
// output pixel is the average of the source it covers, a source pixel being `out` units long
// and an output pixel `in` units (so that every output pixel's weights add up to `in`); and
// the source pixels that each of the `cells` cells of 8 output pixels takes.
template <typename Taps>
void make_taps(int in, int out, int cells, Taps& t) {
  t.first.assign(static_cast<std::size_t>(out), 0);
  t.count.assign(static_cast<std::size_t>(out), 0);
  t.offset.assign(static_cast<std::size_t>(out), 0);
  t.weight.clear();
  for (int o = 0; o < out; ++o) {
    const long begin = static_cast<long>(o) * in, end = begin + in;
    const int s0 = static_cast<int>(begin / out);
    const int s1 = static_cast<int>((end - 1) / out);
    t.first[static_cast<std::size_t>(o)] = s0;
    t.count[static_cast<std::size_t>(o)] = s1 - s0 + 1;
    t.offset[static_cast<std::size_t>(o)] = static_cast<int>(t.weight.size());
    for (int s = s0; s <= s1; ++s) {
      const long lo = std::max(begin, static_cast<long>(s) * out);
      const long hi = std::min(end, static_cast<long>(s + 1) * out);
      t.weight.push_back(static_cast<std::uint32_t>(hi - lo));
    }
  }
  t.cell_first.assign(static_cast<std::size_t>(cells), 0);
  t.cell_last.assign(static_cast<std::size_t>(cells), 0);
  for (int c = 0; c < cells; ++c) {
    const auto o0 = static_cast<std::size_t>(c * cell_pixels), o1 = o0 + cell_pixels - 1;
    t.cell_first[static_cast<std::size_t>(c)] = t.first[o0];
    t.cell_last[static_cast<std::size_t>(c)] = t.first[o1] + t.count[o1] - 1;
  }
}

// The symbol and colours of cell (`x`, `y`) of `canvas`, the colour it does not show as unseen
// (libchafa gives a space the foreground of a cell near it, to save escape codes).
template <typename Cell>
void read_cell(ChafaCanvas* canvas, int x, int y, Cell& cell) {
  cell.ch = chafa_canvas_get_char_at(canvas, x, y);
  chafa_canvas_get_raw_colors_at(canvas, x, y, &cell.fg, &cell.bg);
  if (cell.ch == 0) cell.ch = U' ';
  if (cell.ch == U' ') cell.fg = unseen;
  if (cell.ch == U'\u2588') cell.bg = unseen;
}

struct CanvasUnref {
  void operator()(ChafaCanvas* c) const { chafa_canvas_unref(c); }
};
using CanvasPtr = std::unique_ptr<ChafaCanvas, CanvasUnref>;

}  // namespace

struct SymbolPicture::Chafa {
  ChafaSymbolMap* symbols = nullptr;
  std::map<std::pair<int, int>, CanvasPtr> canvases;  // by columns and rows
  ~Chafa() {
    canvases.clear();
    if (symbols) chafa_symbol_map_unref(symbols);
  }
};

SymbolPicture::SymbolPicture(const TerminalCaps& caps)
    : caps_(caps), chafa_(std::make_unique<Chafa>()) {
  chafa_->symbols = chafa_block_symbols(caps_.linux_console);
  // Where the terminal's 16 colours are the VGA's, libchafa is given, for each VGA colour, the
  // colour its own palette has under the ANSI colour of the VGA colour's name, so that it
  // chooses that ANSI colour, which shows as the VGA colour.
  static constexpr std::uint32_t chafa_16[16] = {
      0x000000, 0x800000, 0x007000, 0x707000, 0x000070, 0x700070, 0x007070, 0xc0c0c0,
      0x404040, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
  for (int v = 0; v < 16; ++v)
    source_colours_[static_cast<std::size_t>(v)] =
        caps_.vga_palette ? chafa_16[ansi_color(v & 7) + (v & 8)]
                          : pc::vga_palette[static_cast<std::size_t>(v)];
}

SymbolPicture::~SymbolPicture() = default;

void SymbolPicture::place(int columns, int rows, int column, int row) {
  if (columns == columns_ && rows == rows_ && column == column_ && row == row_) return;
  columns_ = columns;
  rows_ = rows;
  column_ = column;
  row_ = row;
  const int width = columns * cell_pixels, height = rows * cell_pixels;
  make_taps(pc::graphics_width, width, columns, x_);
  make_taps(pc::graphics_height, height, rows, y_);
  work_.assign(static_cast<std::size_t>(width) * height, 0);
  cells_.assign(static_cast<std::size_t>(columns) * rows, Cell{});
  chafa_->canvases.clear();
  forget();
}

void SymbolPicture::forget() {
  known_ = false;
  shown_.assign(static_cast<std::size_t>(columns_) * rows_, Cell{});
}

void SymbolPicture::scale_cell(std::span<const std::uint8_t> framebuffer, int cx, int cy,
                               std::uint32_t* block, std::size_t stride) const {
  // Every output pixel covers `graphics_width` × `graphics_height` units of source.
  constexpr std::uint32_t total = std::uint32_t{pc::graphics_width} * pc::graphics_height;
  for (int py = 0; py < cell_pixels; ++py) {
    const auto oy = static_cast<std::size_t>(cy * cell_pixels + py);
    const int y0 = y_.first[oy], ny = y_.count[oy];
    const std::uint32_t* wy = y_.weight.data() + y_.offset[oy];
    for (int px = 0; px < cell_pixels; ++px) {
      const auto ox = static_cast<std::size_t>(cx * cell_pixels + px);
      const int x0 = x_.first[ox], nx = x_.count[ox];
      const std::uint32_t* wx = x_.weight.data() + x_.offset[ox];
      std::uint32_t r = 0, g = 0, b = 0;
      for (int j = 0; j < ny; ++j) {
        const std::uint8_t* row =
            framebuffer.data() + static_cast<std::size_t>(y0 + j) * pc::graphics_width + x0;
        for (int i = 0; i < nx; ++i) {
          const std::uint32_t rgb = source_colours_[row[i] & 0x0F];
          const std::uint32_t w = wy[j] * wx[i];
          r += w * (rgb >> 16);
          g += w * (rgb >> 8 & 0xFF);
          b += w * (rgb & 0xFF);
        }
      }
      block[static_cast<std::size_t>(py) * stride + static_cast<std::size_t>(px)] =
          rgba_word((r + total / 2) / total, (g + total / 2) / total, (b + total / 2) / total);
    }
  }
}

bool SymbolPicture::cell_changed(const std::uint8_t* now, const std::uint8_t* was, int cx,
                                 int cy) const {
  const int x0 = x_.cell_first[static_cast<std::size_t>(cx)];
  const int x1 = x_.cell_last[static_cast<std::size_t>(cx)] + 1;
  for (int y = y_.cell_first[static_cast<std::size_t>(cy)];
       y <= y_.cell_last[static_cast<std::size_t>(cy)]; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * pc::graphics_width;
    if (!std::equal(now + row + x0, now + row + x1, was + row + x0)) return true;
  }
  return false;
}

void SymbolPicture::frame(std::span<const std::uint8_t> framebuffer,
                          std::span<const std::uint8_t> previous, int left, int top, int right,
                          int bottom, std::string& out) {
  constexpr std::size_t pixels = std::size_t{pc::graphics_width} * pc::graphics_height;
  if (columns_ <= 0 || rows_ <= 0 || framebuffer.size() < pixels) return;
  const bool all = !known_ || previous.size() < pixels;
  const auto width = static_cast<std::size_t>(columns_ * cell_pixels);

  // The cells whose pixels come from the changed rectangle, scaled again; those whose scaled
  // pixels did change are converted.
  std::vector<int> dirty;
  std::uint32_t block[cell_pixels * cell_pixels];
  for (int cy = 0; cy < rows_; ++cy) {
    if (!all && (y_.cell_last[static_cast<std::size_t>(cy)] < top ||
                 y_.cell_first[static_cast<std::size_t>(cy)] > bottom))
      continue;
    for (int cx = 0; cx < columns_; ++cx) {
      if (!all && (x_.cell_last[static_cast<std::size_t>(cx)] < left ||
                   x_.cell_first[static_cast<std::size_t>(cx)] > right))
        continue;
      if (!all && !cell_changed(framebuffer.data(), previous.data(), cx, cy)) continue;
      std::uint32_t* at = work_.data() + static_cast<std::size_t>(cy * cell_pixels) * width +
                          static_cast<std::size_t>(cx * cell_pixels);
      scale_cell(framebuffer, cx, cy, block, cell_pixels);
      bool same = !all;
      for (int py = 0; py < cell_pixels; ++py) {
        std::uint32_t* line = at + static_cast<std::size_t>(py) * width;
        const std::uint32_t* now = block + py * cell_pixels;
        if (same && std::equal(now, now + cell_pixels, line)) continue;
        same = false;
        std::copy(now, now + cell_pixels, line);
      }
      if (!same) dirty.push_back(cy * columns_ + cx);
    }
  }
  known_ = true;

  if (all) {
    // The whole picture in one conversion.
    ChafaCanvas* c = canvas(columns_, rows_);
    chafa_canvas_draw_all_pixels(
        c, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(work_.data()),
        columns_ * cell_pixels, rows_ * cell_pixels, static_cast<int>(width * 4));
    for (int cy = 0; cy < rows_; ++cy)
      for (int cx = 0; cx < columns_; ++cx) {
        read_cell(c, cx, cy, cells_[static_cast<std::size_t>(cy * columns_ + cx)]);
      }
  } else if (!dirty.empty()) {
    // The dirty cells side by side, `strip_columns` a row, each with its own 8 × 8 pixels.
    const int n = static_cast<int>(dirty.size());
    const int strip_rows = (n + strip_columns - 1) / strip_columns;
    const auto strip_width = static_cast<std::size_t>(strip_columns * cell_pixels);
    strip_.assign(strip_width * static_cast<std::size_t>(strip_rows * cell_pixels),
                  rgba_word(0, 0, 0));
    for (int k = 0; k < n; ++k) {
      const int cx = dirty[static_cast<std::size_t>(k)] % columns_;
      const int cy = dirty[static_cast<std::size_t>(k)] / columns_;
      const std::uint32_t* from = work_.data() +
                                  static_cast<std::size_t>(cy * cell_pixels) * width +
                                  static_cast<std::size_t>(cx * cell_pixels);
      std::uint32_t* to = strip_.data() +
                          static_cast<std::size_t>(k / strip_columns * cell_pixels) * strip_width +
                          static_cast<std::size_t>(k % strip_columns * cell_pixels);
      for (int py = 0; py < cell_pixels; ++py)
        std::copy(from + static_cast<std::size_t>(py) * width,
                  from + static_cast<std::size_t>(py) * width + cell_pixels,
                  to + static_cast<std::size_t>(py) * strip_width);
    }
    ChafaCanvas* c = canvas(strip_columns, strip_rows);
    chafa_canvas_draw_all_pixels(
        c, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(strip_.data()),
        strip_columns * cell_pixels, strip_rows * cell_pixels, static_cast<int>(strip_width * 4));
    for (int k = 0; k < n; ++k) {
      read_cell(c, k % strip_columns, k / strip_columns,
                cells_[static_cast<std::size_t>(dirty[static_cast<std::size_t>(k)])]);
    }
  }
  emit(out);
}

ChafaCanvas* SymbolPicture::canvas(int columns, int rows) {
  // A few sizes are kept (the strips of the last frames), not every size ever used.
  constexpr std::size_t kept = 8;
  if (chafa_->canvases.size() >= kept && !chafa_->canvases.contains({columns, rows}))
    chafa_->canvases.clear();
  CanvasPtr& slot = chafa_->canvases[{columns, rows}];
  if (!slot) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, chafa_canvas_mode(caps_.colors));
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_symbol_map(config, chafa_->symbols);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    // The picture's own colours, unstretched: the stretch would weigh the whole picture, so
    // that a cell's colours would depend on pixels far from it.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    slot.reset(chafa_canvas_new(config));
    chafa_canvas_config_unref(config);
  }
  return slot.get();
}

void SymbolPicture::emit(std::string& out) {
  int row = -1, column = -1;  // the terminal's cursor after what was written; -1: unknown
  constexpr std::int32_t unknown = INT32_MIN;
  std::int32_t fg = unknown, bg = unknown;  // its pen
  for (int cy = 0; cy < rows_; ++cy)
    for (int cx = 0; cx < columns_; ++cx) {
      const auto i = static_cast<std::size_t>(cy * columns_ + cx);
      const Cell& cell = cells_[i];
      if (cell == shown_[i]) continue;
      const int r = row_ + cy, c = column_ + cx;
      if (r == row && c > column) {
        out += "\x1B[";
        if (c - column > 1) append_number(c - column, out);
        out += 'C';
      } else if (r != row || c != column) {
        out += "\x1B[";
        append_number(r + 1, out);
        out += ';';
        append_number(c + 1, out);
        out += 'H';
      }
      const bool new_fg = cell.fg != unseen && fg != cell.fg;
      const bool new_bg = cell.bg != unseen && bg != cell.bg;
      if (new_fg || new_bg) {
        out += "\x1B[";
        if (new_fg) append_color(caps_.colors, false, cell.fg, out);
        if (new_fg && new_bg) out += ';';
        if (new_bg) append_color(caps_.colors, true, cell.bg, out);
        out += 'm';
        if (new_fg) fg = cell.fg;
        if (new_bg) bg = cell.bg;
      }
      append_utf8(cell.ch, out);
      row = r;
      column = c + 1;
      shown_[i] = cell;
    }
}

ChafaSymbolMap* chafa_block_symbols(bool linux_console) {
  ChafaSymbolMap* map = chafa_symbol_map_new();
  // The Linux console's font has the CP437 blocks only.
  chafa_symbol_map_add_by_tags(
      map, linux_console
               ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                              CHAFA_SYMBOL_TAG_HALF)
               : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                              CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF |
                                              CHAFA_SYMBOL_TAG_QUAD));
  return map;
}

ChafaCanvasMode chafa_canvas_mode(ColorMode colors) {
  switch (colors) {
    case ColorMode::direct:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColorMode::indexed256:
      return CHAFA_CANVAS_MODE_INDEXED_240;  // leaves the 16 that terminals restyle
    case ColorMode::ansi16:
    case ColorMode::ansi16_bold:
      return CHAFA_CANVAS_MODE_INDEXED_16;
  }
  return CHAFA_CANVAS_MODE_INDEXED_16;
}

}  // namespace host
