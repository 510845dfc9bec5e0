#include "host/terminal/terminal_graphics.h"

#include <chafa.h>

#include <algorithm>
#include <cstring>

#include "host/terminal/indexed_png.h"
#include "host/terminal/terminal_kitty.h"
#include "host/terminal/terminal_sixel.h"
#include "host/terminal/terminal_symbols.h"
#include "host/text_colors.h"
#include "pc/video.h"

namespace host {

namespace {

// What a cell measures when the terminal does not say: a common 10 × 20 font.
constexpr int default_cell_width = 10;
constexpr int default_cell_height = 20;

// libchafa draws only iTerm2 images and block symbols; sixels and kitty images are made here.
ChafaPixelMode chafa_pixel_mode(PixelMode mode) {
  return mode == PixelMode::iterm2 ? CHAFA_PIXEL_MODE_ITERM2 : CHAFA_PIXEL_MODE_SYMBOLS;
}

std::uint64_t word_at(const std::uint8_t* p, int at) {
  std::uint64_t w;
  std::memcpy(&w, p + at, sizeof w);
  return w;
}

void append_cup(int row, int column, std::string& out) {
  out += "\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The ids of the kitty images: two, so that a whole frame goes over the last as the other
// image, and the last one is deleted only then.
constexpr unsigned kitty_images[2] = {7301, 7302};
constexpr unsigned kitty_placement = 1;

// Pixels are never shown larger than this many times the picture's own shape: the picture
// stays a few megabytes whatever size a terminal reports.
constexpr int most_pixel_scale = 4;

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
  caps_.cell_width = std::min(caps_.cell_width, most_cell_width);
  caps_.cell_height = std::min(caps_.cell_height, most_cell_height);
  if (caps_.pixels == PixelMode::none) symbols_ = std::make_unique<SymbolPicture>(caps_);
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

  chafa_->symbols = chafa_block_symbols(caps_.linux_console);
}

GraphicsEncoder::~GraphicsEncoder() = default;

GraphicsEncoder::Placement GraphicsEncoder::place(int columns, int rows) const {
  const double cw = caps_.cell_width;
  const double ch = caps_.cell_height;
  Placement p;
  // Pixels keep off the last row, where a sixel image reaching the bottom would scroll.
  const int usable_rows = pixels() ? std::max(1, rows - 1) : rows;
  double scale = std::min(columns * cw / shape_width_, usable_rows * ch / shape_height_);
  if (pixels()) scale = std::min(scale, double{most_pixel_scale});
  p.columns = std::clamp(static_cast<int>(shape_width_ * scale / cw + 0.5), 1, columns);
  p.rows = std::clamp(static_cast<int>(shape_height_ * scale / ch + 0.5), 1, usable_rows);
  p.column = (columns - p.columns) / 2;
  p.row = (usable_rows - p.rows) / 2;
  return p;
}

GraphicsEncoder::Change GraphicsEncoder::changed(std::span<const std::uint8_t> framebuffer,
                                                 bool whole) const {
  if (whole || shown_.size() != framebuffer.size()) return {0, 0, width_ - 1, height_ - 1};
  Change c{width_, height_, -1, -1};
  for (int y = 0; y < height_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    const std::uint8_t* now = framebuffer.data() + row;
    const std::uint8_t* was = shown_.data() + row;
    if (std::equal(now, now + width_, was)) continue;
    // Eight pixels at a time to the first and the last that differ.
    int left = 0, right = width_ - 1;
    while (left + 8 <= width_ && word_at(now, left) == word_at(was, left)) left += 8;
    while (now[left] == was[left]) ++left;
    while (right >= 7 && word_at(now, right - 7) == word_at(was, right - 7)) right -= 8;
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
  chafa_canvas_config_set_canvas_mode(config, chafa_canvas_mode(caps_.colors));
  chafa_canvas_config_set_pixel_mode(config, chafa_pixel_mode(caps_.pixels));
  chafa_canvas_config_set_symbol_map(config, chafa_->symbols);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_->config = config;
  chafa_->canvas = chafa_canvas_new(config);
}

void GraphicsEncoder::frame(std::span<const std::uint8_t> framebuffer, int columns, int rows,
                            bool repaint_border, std::string& out) {
  picture(framebuffer, pc::graphics_width, pc::graphics_height, pc::graphics_width,
          pc::graphics_height, columns, rows, repaint_border, out);
}

void GraphicsEncoder::picture(std::span<const std::uint8_t> framebuffer, int width, int height,
                              int shape_width, int shape_height, int columns, int rows,
                              bool repaint_border, std::string& out) {
  if (columns <= 0 || rows <= 0 || width <= 0 || height <= 0 || shape_width <= 0 ||
      shape_height <= 0 ||
      framebuffer.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return;
  const bool reshaped = width != width_ || height != height_ || shape_width != shape_width_ ||
                        shape_height != shape_height_;
  width_ = width;
  height_ = height;
  shape_width_ = shape_width;
  shape_height_ = shape_height;
  const Placement p = place(columns, rows);
  const bool moved = !(p == placement_) || reshaped;
  if (moved) canvas_made_ = false;
  placement_ = p;
  const bool whole = repaint_border || moved || renew_;
  renew_ = false;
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
    case PixelMode::none:
      symbols_->place(p.columns, p.rows, p.column, p.row);
      if (whole) symbols_->forget();
      symbols_->frame(framebuffer, whole ? std::span<const std::uint8_t>{} : shown_, change.left,
                      change.top, change.right, change.bottom, out);
      break;
    case PixelMode::iterm2:
      chafa_frame(framebuffer, out);
      break;
  }
  out += "\x1B[0m";
  if (shown_.size() == framebuffer.size()) {
    // Only the rows that changed differ.
    const auto row = static_cast<std::size_t>(width_);
    const auto from = static_cast<std::size_t>(change.top) * row;
    const auto to = static_cast<std::size_t>(change.bottom + 1) * row;
    std::copy(framebuffer.begin() + static_cast<std::ptrdiff_t>(from),
              framebuffer.begin() + static_cast<std::ptrdiff_t>(to),
              shown_.begin() + static_cast<std::ptrdiff_t>(from));
  } else {
    shown_.assign(framebuffer.begin(), framebuffer.end());
  }
}

void GraphicsEncoder::kitty_frame(std::span<const std::uint8_t> framebuffer, const Change& change,
                                  bool whole, std::string& out) {
  const Placement& p = placement_;
  if (kitty_image_ != 0 && !whole && caps_.kitty_frame_edits) {
    // Only the rectangle that changed, into the picture on screen.
    const int w = change.right - change.left + 1;
    const int h = change.bottom - change.top + 1;
    if (w * h > 4 * caps_.cell_width * caps_.cell_height) ++large_edits_;
    const std::string png = indexed_png(framebuffer, width_, change.left, change.top, w, h);
    const std::size_t rgb_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    if (rgb_bytes + 8 >= png.size()) {
      append_kitty_edit(png, kitty_image_, change.left, change.top, out);
      return;
    }
    // A few pixels (a blinking cursor) as they are: shorter than a PNG's chunks.
    std::string rgb;
    rgb.reserve(rgb_bytes);
    for (int y = change.top; y <= change.bottom; ++y) {
      const std::uint8_t* line =
          framebuffer.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      for (int x = change.left; x <= change.right; ++x) {
        const std::uint32_t c = pc::vga_palette[line[x] & 0x0F];
        for (int shift : {16, 8, 0}) rgb += static_cast<char>(c >> shift & 0xFF);
      }
    }
    append_kitty_edit_rgb(rgb, w, h, kitty_image_, change.left, change.top, out);
    return;
  }
  const std::string png = indexed_png(framebuffer, width_, 0, 0, width_, height_);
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
  const ScaledPicture picture{framebuffer, width_, height_, p.columns * caps_.cell_width,
                              p.rows * caps_.cell_height};
  // The cells that hold changed pixels: their rows, and of those the columns between the
  // first and the last changed one.
  int first = 0, last = p.rows - 1;
  int left = 0, right = p.columns - 1;
  if (!whole) {
    const int top_px = change.top * picture.height / height_;
    const int bottom_px = ((change.bottom + 1) * picture.height + height_ - 1) / height_ - 1;
    first = std::clamp(top_px / caps_.cell_height, 0, p.rows - 1);
    last = std::clamp(bottom_px / caps_.cell_height, first, p.rows - 1);
    const int left_px = change.left * picture.width / width_;
    const int right_px = ((change.right + 1) * picture.width + width_ - 1) / width_ - 1;
    left = std::clamp(left_px / caps_.cell_width, 0, p.columns - 1);
    right = std::clamp(right_px / caps_.cell_width, left, p.columns - 1);
  }
  append_cup(p.row + first, p.column + left, out);
  append_sixel(picture, left * caps_.cell_width, first * caps_.cell_height,
               (right - left + 1) * caps_.cell_width, (last - first + 1) * caps_.cell_height, out);
}

// The whole picture as one iTerm2 image, by libchafa.
void GraphicsEncoder::chafa_frame(std::span<const std::uint8_t> framebuffer, std::string& out) {
  const Placement& p = placement_;
  if (!canvas_made_) {
    make_canvas(p);
    canvas_made_ = true;
  }
  rgba_.resize(static_cast<std::size_t>(pc::graphics_width) * pc::graphics_height * 4);
  for (std::size_t i = 0; i < framebuffer.size() && i * 4 < rgba_.size(); ++i) {
    const std::uint32_t rgb = pc::vga_palette[framebuffer[i] & 0x0F];
    rgba_[i * 4] = static_cast<std::uint8_t>(rgb >> 16);
    rgba_[i * 4 + 1] = static_cast<std::uint8_t>(rgb >> 8);
    rgba_[i * 4 + 2] = static_cast<std::uint8_t>(rgb);
    rgba_[i * 4 + 3] = 0xFF;
  }
  chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(),
                               pc::graphics_width, pc::graphics_height, pc::graphics_width * 4);
  GString* printed = chafa_canvas_print(chafa_->canvas, chafa_->term);
  append_cup(p.row, p.column, out);
  out.append(printed->str, printed->len);
  g_string_free(printed, TRUE);
}

}  // namespace host
