/*
 * Turns the 16 PC colours into SGR parameters and sends a terminal only those that change. The
 * constructor works out each colour's foreground and background strings once, for its colour mode,
 * so that select() only compares and appends. The caller's Pen carries the terminal's state from
 * one select() to the next, so it must be forgotten whenever other output changes the attributes.
 */
#include "host/terminal/terminal_colors.h"

#include "pc/video.h"

namespace pc {

namespace {

constexpr std::array<int, 8> ansi_by_vga = {0, 4, 2, 6, 1, 5, 3, 7};

int channel(std::uint32_t rgb, int shift) {
  return static_cast<int>(rgb >> shift & 0xFF);
}

// The 256-colour table from 16 on: a 6 × 6 × 6 cube, then 24 greys.
std::uint32_t rgb_of_256(int index) {
  if (index >= 232) {
    const auto v = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  // Index 110 is 94 in the cube, digits 2, 3, 4 in base 6: red 135, green 175, blue 215.
  static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return static_cast<std::uint32_t>(levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6]);
}

}  // namespace

int ansi_color(int vga) {
  // The mask folds bright colours onto their base: 12 becomes 4, which is ANSI 1.
  return ansi_by_vga[static_cast<std::size_t>(vga & 7)];
}

int nearest_256(std::uint32_t rgb) {
  int best = 16;
  long best_distance = -1;
  for (int i = 16; i < 256; ++i) {
    const std::uint32_t c = rgb_of_256(i);
    long d = 0;
    for (int shift : {16, 8, 0}) {
      const long delta = channel(rgb, shift) - channel(c, shift);
      d += delta * delta;
    }
    // A tie keeps the lower index.
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

ColorCodes::ColorCodes(ColorMode mode) : mode_(mode) {
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t rgb = vga_palette[static_cast<std::size_t>(c)];
    std::string& fg = fg_[static_cast<std::size_t>(c)];
    std::string& bg = bg_[static_cast<std::size_t>(c)];
    switch (mode) {
      case ColorMode::direct: {
        const std::string triple = std::to_string(channel(rgb, 16)) + ";" +
                                   std::to_string(channel(rgb, 8)) + ";" +
                                   std::to_string(channel(rgb, 0));
        fg = "38;2;" + triple;
        bg = "48;2;" + triple;
        break;
      }
      case ColorMode::indexed256:
        fg = "38;5;" + std::to_string(nearest_256(rgb));
        bg = "48;5;" + std::to_string(nearest_256(rgb));
        break;
      case ColorMode::ansi16:
        // Colour 12 gives 91 here and 101 as background.
        fg = std::to_string((c < 8 ? 30 : 90) + ansi_color(c));
        bg = std::to_string((c < 8 ? 40 : 100) + ansi_color(c));
        break;
      case ColorMode::ansi16_bold:
        // Brightness is the bold attribute, set apart in select().
        fg = std::to_string(30 + ansi_color(c));
        bg = std::to_string(40 + ansi_color(c));
        break;
    }
  }
}

bool ColorCodes::fg_differs(int fg, const Pen& pen) const {
  // Codes are compared, not numbers: under ansi16_bold 4 and 12 are both 31 and differ in bold
  // alone. An unknown pen must be caught first, as -1 is no index.
  return pen.fg < 0 || fg_[static_cast<std::size_t>(fg)] != fg_[static_cast<std::size_t>(pen.fg)];
}

bool ColorCodes::bold_differs(int fg, const Pen& pen) const {
  return mode_ == ColorMode::ansi16_bold && pen.bold != (fg >= 8 ? 1 : 0);
}

void ColorCodes::select(int fg, int bg, Pen& pen, std::string& out) const {
  const bool bold = bold_differs(fg, pen);
  const bool new_fg = fg_differs(fg, pen);
  // Returning here also keeps an empty SGR from going out, which would reset every attribute.
  if (!bold && !new_fg && bg == pen.bg) {
    pen.fg = fg;
    return;
  }
  out += "\x1B[";
  bool first = true;
  auto part = [&](const std::string& p) {
    if (!first) out += ';';
    out += p;
    first = false;
  };
  if (bold) {
    // 22 ends bold and leaves the colours alone, where 0 would clear them.
    part(fg >= 8 ? "1" : "22");
    pen.bold = fg >= 8 ? 1 : 0;
  }
  if (new_fg) part(fg_[static_cast<std::size_t>(fg)]);
  if (bg != pen.bg) part(bg_[static_cast<std::size_t>(bg)]);
  out += 'm';
  pen.fg = fg;
  pen.bg = bg;
}

}  // namespace pc
