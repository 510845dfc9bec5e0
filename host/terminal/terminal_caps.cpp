#include "host/terminal/terminal_caps.h"

#include <string>

namespace host {

namespace {

bool has(const char* value) {
  return value != nullptr && *value != '\0';
}

bool starts_with(const char* value, std::string_view prefix) {
  return value != nullptr && std::string_view(value).starts_with(prefix);
}

}  // namespace

TerminalCaps caps_from_env(const EnvLookup& env) {
  TerminalCaps caps;
  const char* term = env("TERM");
  caps.colors = color_mode_from_env(env);
  caps.linux_console = term != nullptr && std::string_view(term) == "linux";
  // The Linux console's own cursor-shape sequence differs from DECSCUSR.
  if (caps.linux_console) caps.cursor_shape = false;
  // kitty itself takes changed rectangles into a picture it shows.
  caps.kitty_frame_edits = starts_with(term, "xterm-kitty") || has(env("KITTY_WINDOW_ID"));
  const char* program = env("TERM_PROGRAM");
  const char* lc_terminal = env("LC_TERMINAL");
  if ((program != nullptr && std::string_view(program) == "iTerm.app") ||
      (lc_terminal != nullptr && std::string_view(lc_terminal) == "iTerm2"))
    caps.pixels = PixelMode::iterm2;
  return caps;
}

}  // namespace host
