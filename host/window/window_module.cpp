#include "host/window/window_module.h"

namespace host {

namespace {

std::unique_ptr<ServedHost> open_window_host(WindowConfig config, std::string& error) {
  auto host = std::make_unique<WindowHost>(std::move(config));
  if (host->ok()) return host;
  error = host->error();
  return nullptr;
}

}  // namespace

}  // namespace host

// Looked up by name (window_module_symbol) once the module is loaded.
extern "C" {
extern const host::WindowModule zulk_window_module;
const host::WindowModule zulk_window_module{&host::open_window_host};
}
