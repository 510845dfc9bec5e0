#include "host/window/window_module.h"

namespace pc {

namespace {

std::unique_ptr<ServedHost> open_window_host(WindowConfig config, std::string& error) {
  auto host = std::make_unique<WindowHost>(std::move(config));
  if (host->ok()) return host;
  error = host->error();
  return nullptr;
}

}  // namespace

}  // namespace pc

// Looked up by name (window_module_symbol) once the module is loaded.
extern "C" {
extern const pc::WindowModule zulk_window_module;
const pc::WindowModule zulk_window_module{&pc::open_window_host};
}
