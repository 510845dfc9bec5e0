/*
 * Turns the 16 PC text colours into terminal escape codes. The environment is searched for signs
 * of what the terminal can show, which gives a ColorMode; ColorCodes then builds the parameter
 * strings of all 16 colours once, in its constructor. After that select() only joins ready
 * strings, comparing the wanted colours with the caller's Pen and updating it, so one Pen has to
 * follow one output stream.
 */
#include "host/text_colors.h"

#include <cstdlib>
#include <string_view>

#include "pc/video.h"

namespace host {

namespace {

// Swaps bits 0 and 2, as blue is bit 0 for the VGA but bit 2 for ANSI: 3 (binary 011) becomes 6
// (110).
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
  static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  // For index 110, i is 94, whose base-6 digits are 2, 3, 4: red 135, green 175, blue 215.
  const int i = index - 16;
  return static_cast<std::uint32_t>(levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6]);
}

bool has(const char* value) {
  return value != nullptr && *value != '\0';
}

bool contains(const char* value, std::string_view part) {
  return value != nullptr && std::string_view(value).find(part) != std::string_view::npos;
}

bool starts_with(const char* value, std::string_view prefix) {
  return value != nullptr && std::string_view(value).starts_with(prefix);
}

// Terminals that have 24-bit colour without saying so in COLORTERM, by their TERM.
bool direct_color_term(const char* term) {
  for (std::string_view known :
       {"xterm-kitty", "xterm-ghostty", "foot", "alacritty", "wezterm", "contour", "st-"})
    if (starts_with(term, known)) return true;
  return contains(term, "-direct") || contains(term, "truecolor") || contains(term, "24bit");
}

// ... and by the variables they set.
bool direct_color_program(const EnvLookup& env) {
  // tmux takes 24-bit colour itself and gives the outer terminal what it can show.
  const char* program = env("TERM_PROGRAM");
  for (std::string_view known : {"iTerm.app", "WezTerm", "vscode", "Hyper", "ghostty", "tmux"})
    if (program != nullptr && known == program) return true;
  const char* vte = env("VTE_VERSION");
  // Text that is no number reads as 0 here and fails the test.
  if (has(vte) && std::atoi(vte) >= 3600) return true;
  return has(env("KONSOLE_VERSION")) || has(env("WT_SESSION")) || has(env("KITTY_WINDOW_ID"));
}

}  // namespace

EnvLookup process_env() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

// The first match decides: TERM "linux" wins even over a COLORTERM of "truecolor", and
// "xterm-256color" with that COLORTERM gives direct. An unset TERM with no other sign ends at
// ansi16.
ColorMode color_mode_from_env(const EnvLookup& env) {
  const char* term = env("TERM");
  const char* colorterm = env("COLORTERM");
  // The Linux console's palette is the VGA's.
  if (term != nullptr && std::string_view(term) == "linux") return ColorMode::ansi16_bold;
  if (contains(colorterm, "truecolor") || contains(colorterm, "24bit") || direct_color_term(term) ||
      direct_color_program(env))
    return ColorMode::direct;
  if (contains(term, "256color")) return ColorMode::indexed256;
  return ColorMode::ansi16;
}

int ansi_color(int vga) {
  // The mask drops the brightness bit, so 12 is looked up as 4 and gives 1.
  return ansi_by_vga[static_cast<std::size_t>(vga & 7)];
}

// Takes the smallest sum of squared channel differences; on a tie the lower index stays. 0xAA0000
// gives 124 (0xAF0000), at distance 25.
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
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

ColorCodes::ColorCodes(ColorMode mode) : mode_(mode) {
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t rgb = pc::vga_palette[static_cast<std::size_t>(c)];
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
        // Colour 12 becomes 91 as foreground and 101 as background, colour 4 becomes 31 and 41.
        fg = std::to_string((c < 8 ? 30 : 90) + ansi_color(c));
        bg = std::to_string((c < 8 ? 40 : 100) + ansi_color(c));
        break;
      case ColorMode::ansi16_bold:
        // Brightness is the bold attribute, set apart in select().
        fg = std::to_string(30 + ansi_color(c));
        // Bold cannot brighten a background, so 12 gives the same 41 as 4.
        bg = std::to_string(40 + ansi_color(c));
        break;
    }
  }
}

bool ColorCodes::fg_differs(int fg, const Pen& pen) const {
  // Compares codes, not numbers: under ansi16_bold 4 and 12 are both "31" and differ only in bold.
  // The test for an unknown pen must come first, as -1 is no index.
  return pen.fg < 0 || fg_[static_cast<std::size_t>(fg)] != fg_[static_cast<std::size_t>(pen.fg)];
}

bool ColorCodes::bold_differs(int fg, const Pen& pen) const {
  return mode_ == ColorMode::ansi16_bold && pen.bold != (fg >= 8 ? 1 : 0);
}

// With a fresh pen in ansi16_bold, foreground 12 on background 1 appends "\x1B[1;31;44m".
void ColorCodes::select(int fg, int bg, Pen& pen, std::string& out) const {
  const bool bold = bold_differs(fg, pen);
  const bool new_fg = fg_differs(fg, pen);
  if (!bold && !new_fg && bg == pen.bg) {
    pen.fg = fg;
    return;
  }
  // Reached only when something changes: a sequence with no parameters would reset every
  // attribute.
  out += "\x1B[";
  bool first = true;
  auto part = [&](const std::string& p) {
    if (!first) out += ';';
    out += p;
    first = false;
  };
  if (bold) {
    // 22 ends bold and leaves the colours alone, where 0 would reset them too.
    part(fg >= 8 ? "1" : "22");
    pen.bold = fg >= 8 ? 1 : 0;
  }
  if (new_fg) part(fg_[static_cast<std::size_t>(fg)]);
  if (bg != pen.bg) part(bg_[static_cast<std::size_t>(bg)]);
  out += 'm';
  pen.fg = fg;
  pen.bg = bg;
}

}  // namespace host
