#include "window_boot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../machine.h"
#include "window_host.h"

namespace pc {

namespace {

// Standard input that brings keys: a file or a pipe. A device that is no terminal (/dev/null,
// what a desktop's launcher gives) brings none, and the window's keys are the keyboard.
bool input_redirected() {
  struct stat st {};
  if (::isatty(STDIN_FILENO) || ::fstat(STDIN_FILENO, &st) != 0) return false;
  return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

}  // namespace

bool window_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--window") return true;
  return false;
}

int boot_window(void (*entry)(), const char* program_name, BootOptions options) {
  WindowConfig config;
  config.title = program_name;
  if (input_redirected()) config.redirected_fd = STDIN_FILENO;
  if (::isatty(STDOUT_FILENO)) config.terminal_fd = STDOUT_FILENO;
  config.keep_last_screen = options.keep_last_screen;
  // ZULK_WINDOW_SCALE=N opens the window at N times the picture's size (tests use 1).
  if (const char* scale = std::getenv("ZULK_WINDOW_SCALE")) config.scale = std::atoi(scale);
  WindowHost host(config);
  if (!host.ok()) {
    std::fprintf(stderr, "%s: no window could be opened: %s\n", program_name, host.error().c_str());
    return 1;
  }
  return run(entry, host, program_name);
}

}  // namespace pc
