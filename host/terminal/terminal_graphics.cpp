#include "host/terminal/terminal_graphics.h"

#include <chafa.h>

#include <algorithm>
#include <array>

#include "host/terminal/indexed_png.h"
#include "host/terminal/terminal_colors.h"
#include "host/terminal/terminal_kitty.h"
#include "host/terminal/terminal_sixel.h"
#include "pc/video.h"

namespace pc {

namespace {

// What a cell measures when the terminal does not say: a common 10 × 20 font.
constexpr int default_cell_width = 10;
constexpr int default_cell_height = 20;

ChafaCanvasMode canvas_mode(ColorMode colors) {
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

// libchafa draws only iTerm2 images and block symbols; sixels and kitty images are made here.
ChafaPixelMode chafa_pixel_mode(PixelMode mode) {
  return mode == PixelMode::iterm2 ? CHAFA_PIXEL_MODE_ITERM2 : CHAFA_PIXEL_MODE_SYMBOLS;
}

void append_cup(int row, int column, std::string& out) {
  out += "\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The ids of the kitty images: two, so that a whole frame goes over the last as the other
// image, and the last one is deleted only then.
constexpr unsigned kitty_images[2] = {7301, 7302};
constexpr unsigned kitty_placement = 1;

}  // namespace

struct GraphicsEncoder::Chafa {
  ChafaTermInfo* term = nullptr;
  ChafaSymbolMap* symbols = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  ~Chafa() {
    if (canvas) chafa_canvas_unref(canvas);
    if (config) chafa_canvas_config_unref(config);
    if (symbols) chafa_symbol_map_unref(symbols);
    if (term) chafa_term_info_unref(term);
  }
};

GraphicsEncoder::GraphicsEncoder(const TerminalCaps& caps)
    : caps_(caps), chafa_(std::make_unique<Chafa>()) {
  if (caps_.cell_width <= 0 || caps_.cell_height <= 0) {
    caps_.cell_width = default_cell_width;
    caps_.cell_height = default_cell_height;
  }
  // One thread: chafa's pool starts threads for every frame, which cost more than a frame of
  // this size takes to encode (the title's 30 frames a second kept a core busy).
  chafa_set_n_threads(1);
  // chafa's own detection reads the environment only; the sequences of every mode come from
  // its fallback table, and the mode to use is set from the probe.
  gchar** envp = g_get_environ();
  ChafaTermDb* db = chafa_term_db_get_default();
  chafa_->term = chafa_term_db_detect(db, envp);
  ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
  chafa_term_info_supplement(chafa_->term, fallback);
  chafa_term_info_unref(fallback);
  g_strfreev(envp);

  chafa_->symbols = chafa_symbol_map_new();
  // The Linux console's font has the CP437 blocks only.
  chafa_symbol_map_add_by_tags(
      chafa_->symbols,
      caps_.linux_console
          ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                         CHAFA_SYMBOL_TAG_HALF)
          : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                         CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF |
                                         CHAFA_SYMBOL_TAG_QUAD));
}

GraphicsEncoder::~GraphicsEncoder() = default;

GraphicsEncoder::Placement GraphicsEncoder::place(int columns, int rows) const {
  const double cw = caps_.cell_width;
  const double ch = caps_.cell_height;
  Placement p;
  // Pixels keep off the last row, where a sixel image reaching the bottom would scroll.
  const int usable_rows = pixels() ? std::max(1, rows - 1) : rows;
  const double scale = std::min(columns * cw / graphics_width, usable_rows * ch / graphics_height);
  p.columns = std::clamp(static_cast<int>(graphics_width * scale / cw + 0.5), 1, columns);
  p.rows = std::clamp(static_cast<int>(graphics_height * scale / ch + 0.5), 1, usable_rows);
  p.column = (columns - p.columns) / 2;
  p.row = (usable_rows - p.rows) / 2;
  return p;
}

GraphicsEncoder::Change GraphicsEncoder::changed(std::span<const std::uint8_t> framebuffer,
                                                 bool whole) const {
  if (whole || shown_.size() != framebuffer.size())
    return {0, 0, graphics_width - 1, graphics_height - 1};
  Change c{graphics_width, graphics_height, -1, -1};
  for (int y = 0; y < graphics_height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * graphics_width;
    const std::uint8_t* now = framebuffer.data() + row;
    const std::uint8_t* was = shown_.data() + row;
    if (std::equal(now, now + graphics_width, was)) continue;
    int left = 0, right = graphics_width - 1;
    while (now[left] == was[left]) ++left;
    while (now[right] == was[right]) --right;
    c.left = std::min(c.left, left);
    c.right = std::max(c.right, right);
    c.top = std::min(c.top, y);
    c.bottom = y;
  }
  return c;
}

void GraphicsEncoder::make_canvas(const Placement& p) {
  if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
  if (chafa_->config) chafa_canvas_config_unref(chafa_->config);
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, p.columns, p.rows);
  chafa_canvas_config_set_cell_geometry(config, caps_.cell_width, caps_.cell_height);
  chafa_canvas_config_set_canvas_mode(config, canvas_mode(caps_.colors));
  chafa_canvas_config_set_pixel_mode(config, chafa_pixel_mode(caps_.pixels));
  chafa_canvas_config_set_symbol_map(config, chafa_->symbols);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  // libchafa brightens pictures for 16 colours; each VGA colour has its own ANSI colour here.
  if (caps_.vga_palette) chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_->config = config;
  chafa_->canvas = chafa_canvas_new(config);
}

void GraphicsEncoder::frame(std::span<const std::uint8_t> framebuffer, int columns, int rows,
                            bool repaint_border, std::string& out) {
  if (columns <= 0 || rows <= 0 ||
      framebuffer.size() < std::size_t{graphics_width} * graphics_height)
    return;
  const Placement p = place(columns, rows);
  const bool moved = !(p == placement_);
  if (moved) canvas_made_ = false;
  placement_ = p;
  const bool whole = repaint_border || moved;
  const Change change = changed(framebuffer, whole);
  if (change.empty()) return;

  if (repaint_border) {
    // Black around the picture, painted cell by cell.
    Pen pen;
    const ColorCodes colors(caps_.colors);
    out += "\x1B[0m";
    for (int r = 0; r < rows; ++r) {
      append_cup(r, 0, out);
      colors.select(0, 0, pen, out);
      out.append(static_cast<std::size_t>(columns), ' ');
    }
  }
  switch (caps_.pixels) {
    case PixelMode::kitty:
      kitty_frame(framebuffer, change, whole, out);
      break;
    case PixelMode::sixel:
      sixel_frame(framebuffer, change, whole, out);
      break;
    case PixelMode::iterm2:
    case PixelMode::none:
      chafa_frame(framebuffer, out);
      break;
  }
  out += "\x1B[0m";
  shown_.assign(framebuffer.begin(), framebuffer.end());
}

void GraphicsEncoder::kitty_frame(std::span<const std::uint8_t> framebuffer, const Change& change,
                                  bool whole, std::string& out) {
  const Placement& p = placement_;
  if (kitty_image_ != 0 && !whole && caps_.kitty_frame_edits) {
    // Only the rectangle that changed, into the picture on screen.
    const int w = change.right - change.left + 1;
    const int h = change.bottom - change.top + 1;
    append_kitty_edit(indexed_png(framebuffer, graphics_width, change.left, change.top, w, h),
                      kitty_image_, change.left, change.top, out);
    return;
  }
  const std::string png =
      indexed_png(framebuffer, graphics_width, 0, 0, graphics_width, graphics_height);
  append_cup(p.row, p.column, out);
  // The new picture goes over the old one as the other image, and the old one goes only then,
  // so that no terminal shows an empty place between them. (An image sent again under the id
  // it is shown by goes blank in kitty.)
  const unsigned old = kitty_image_;
  kitty_image_ = old == kitty_images[0] ? kitty_images[1] : kitty_images[0];
  append_kitty_image(png, kitty_image_, kitty_placement, p.columns, p.rows, out);
  if (old != 0) append_kitty_delete(old, out);
}

void GraphicsEncoder::sixel_frame(std::span<const std::uint8_t> framebuffer, const Change& change,
                                  bool whole, std::string& out) {
  const Placement& p = placement_;
  const ScaledPicture picture{framebuffer, graphics_width, graphics_height,
                              p.columns * caps_.cell_width, p.rows * caps_.cell_height};
  // The cell rows that hold changed pixels, sent whole across the picture's width.
  int first = 0, last = p.rows - 1;
  if (!whole) {
    const int top_px = change.top * picture.height / graphics_height;
    const int bottom_px =
        ((change.bottom + 1) * picture.height + graphics_height - 1) / graphics_height - 1;
    first = std::clamp(top_px / caps_.cell_height, 0, p.rows - 1);
    last = std::clamp(bottom_px / caps_.cell_height, first, p.rows - 1);
  }
  append_cup(p.row + first, p.column, out);
  append_sixel(picture, 0, first * caps_.cell_height, picture.width,
               (last - first + 1) * caps_.cell_height, out);
}

void GraphicsEncoder::chafa_frame(std::span<const std::uint8_t> framebuffer, std::string& out) {
  const Placement& p = placement_;
  if (!canvas_made_) {
    make_canvas(p);
    canvas_made_ = true;
  }
  rgba_.resize(static_cast<std::size_t>(graphics_width) * graphics_height * 4);
  // Where the terminal's 16 colours are the VGA's, libchafa is given, for each VGA colour, the
  // colour its own palette has under the ANSI colour of the VGA colour's name, so that it
  // chooses that ANSI colour, which shows as the VGA colour.
  static constexpr std::uint32_t chafa_16[16] = {
      0x000000, 0x800000, 0x007000, 0x707000, 0x000070, 0x700070, 0x007070, 0xc0c0c0,
      0x404040, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
  std::array<std::uint32_t, 16> colours;
  for (int v = 0; v < 16; ++v)
    colours[static_cast<std::size_t>(v)] = caps_.vga_palette
                                               ? chafa_16[ansi_color(v & 7) + (v & 8)]
                                               : vga_palette[static_cast<std::size_t>(v)];
  for (std::size_t i = 0; i < framebuffer.size() && i * 4 < rgba_.size(); ++i) {
    const std::uint32_t rgb = colours[framebuffer[i] & 0x0F];
    rgba_[i * 4] = static_cast<std::uint8_t>(rgb >> 16);
    rgba_[i * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
    rgba_[i * 4 + 2] = static_cast<std::uint8_t>(rgb);
    rgba_[i * 4 + 3] = 0xFF;
  }
  chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(),
                               graphics_width, graphics_height, graphics_width * 4);
  GString* printed = chafa_canvas_print(chafa_->canvas, chafa_->term);
  const std::string_view image(printed->str, printed->len);
  if (pixels()) {
    append_cup(p.row, p.column, out);
    out += image;
  } else {
    // One row of symbols a line: each put in its place, since the terminal is in raw output.
    std::size_t start = 0;
    for (int r = 0; r < p.rows && start <= image.size(); ++r) {
      std::size_t end = image.find('\n', start);
      if (end == std::string_view::npos) end = image.size();
      append_cup(p.row + r, p.column, out);
      out += image.substr(start, end - start);
      start = end + 1;
    }
  }
  g_string_free(printed, TRUE);
}

}  // namespace pc
