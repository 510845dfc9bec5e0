// The window host as a module of its own, which the launcher loads only for --window: SDL,
// X11 and Wayland's libraries (some fifty) are then loaded by a program that shows a window,
// and by no other. The module takes everything else (the PC, the shared host layer) from the
// program that loads it, which exports those symbols.
#pragma once

#include <memory>
#include <string>

#include "host/served_host.h"
#include "host/window/window_host.h"

namespace host {

struct WindowModule {
  // Opens the window host; null when no window could be opened, and `error` says why.
  std::unique_ptr<ServedHost> (*open)(WindowConfig config, std::string& error);
};

// The name under which the module exports its WindowModule.
inline constexpr const char* window_module_symbol = "zulk_window_module";

}  // namespace host
