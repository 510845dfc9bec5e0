#include "host/terminal/terminal_caps.h"

#include <cstdlib>
#include <string>

namespace pc {

namespace {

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
  if (has(vte) && std::atoi(vte) >= 3600) return true;
  return has(env("KONSOLE_VERSION")) || has(env("WT_SESSION")) || has(env("KITTY_WINDOW_ID"));
}

}  // namespace

TerminalCaps caps_from_env(const EnvLookup& env) {
  TerminalCaps caps;
  const char* term = env("TERM");
  const char* colorterm = env("COLORTERM");
  caps.linux_console = term != nullptr && std::string_view(term) == "linux";
  if (caps.linux_console) {
    // Its palette is the VGA's; its own cursor-shape sequence differs from DECSCUSR.
    caps.colors = ColorMode::ansi16_bold;
    caps.cursor_shape = false;
  } else if (contains(colorterm, "truecolor") || contains(colorterm, "24bit") ||
             direct_color_term(term) || direct_color_program(env)) {
    caps.colors = ColorMode::direct;
  } else if (contains(term, "256color")) {
    caps.colors = ColorMode::indexed256;
  } else {
    caps.colors = ColorMode::ansi16;
  }
  // kitty itself takes changed rectangles into a picture it shows.
  caps.kitty_frame_edits = starts_with(term, "xterm-kitty") || has(env("KITTY_WINDOW_ID"));
  const char* program = env("TERM_PROGRAM");
  const char* lc_terminal = env("LC_TERMINAL");
  if ((program != nullptr && std::string_view(program) == "iTerm.app") ||
      (lc_terminal != nullptr && std::string_view(lc_terminal) == "iTerm2"))
    caps.pixels = PixelMode::iterm2;
  return caps;
}

EnvLookup process_env() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

}  // namespace pc
