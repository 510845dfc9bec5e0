#include "launch/launch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "dos/program.h"
#include "host/headless.h"
#include "host/terminal/terminal.h"
#include "host/window/window_module.h"
#include "launch/install_paths.h"
#include "pc/machine.h"

namespace launch {

namespace {

// A program that cannot run as it was started, as for a wrong command line.
constexpr int usage_status = 2;

// The controlling terminal, for its answers and its Ctrl-C while standard input is redirected.
class ControllingTerminal {
 public:
  ControllingTerminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~ControllingTerminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  ControllingTerminal(const ControllingTerminal&) = delete;
  ControllingTerminal& operator=(const ControllingTerminal&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Standard input that brings keys to a window: a file or a pipe. A device that is no terminal
// (/dev/null, what a desktop's launcher gives) brings none, and the window's keys are the
// keyboard.
bool window_input_redirected() {
  struct stat st {};
  if (::isatty(STDIN_FILENO) || ::fstat(STDIN_FILENO, &st) != 0) return false;
  return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// The window host's module, loaded from beside this program (never from a path that the
// environment or the current folder could change), and kept for the process's life; null
// when it cannot be loaded, and `error` says why.
const host::WindowModule* load_window_module(std::string& error) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "cannot find this program's own folder: " + ec.message();
    return nullptr;
  }
  const std::filesystem::path path =
      (self.parent_path() / window_module_from_bin).lexically_normal();
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* why = module == nullptr ? ::dlerror() : nullptr;
  if (module == nullptr) {
    error = "the window host cannot be loaded: " + std::string(why != nullptr ? why : path.c_str());
    return nullptr;
  }
  const auto* found =
      static_cast<const host::WindowModule*>(::dlsym(module, host::window_module_symbol));
  if (found == nullptr) error = "the window host " + path.string() + " is not this program's";
  return found;
}

int start_window(const std::function<void()>& entry, const char* program_name, Options options) {
  host::WindowConfig config;
  config.title = program_name;
  if (window_input_redirected()) config.redirected_fd = STDIN_FILENO;
  if (::isatty(STDOUT_FILENO)) config.terminal_fd = STDOUT_FILENO;
  config.keep_last_screen = options.keep_last_screen;
  // ZULK_WINDOW_SCALE=N opens the window at N times the picture's size (tests use 1).
  if (const char* scale = std::getenv("ZULK_WINDOW_SCALE")) config.scale = std::atoi(scale);
  std::string error;
  const host::WindowModule* module = load_window_module(error);
  std::unique_ptr<host::ServedHost> host;
  if (module != nullptr) host = module->open(config, error);
  if (!host) {
    std::fprintf(stderr, "%s: no window could be opened: %s\n", program_name, error.c_str());
    return 1;
  }
  return dos::run(entry, *host, program_name);
}

}  // namespace

int start(const std::function<void()>& program, const char* program_name, Options options) {
  const std::function<void()> entry = [&program, keys = options.typed_ahead] {
    for (const std::uint16_t k : keys) pc::machine().keyboard.push(k);
    program();
  };
  // A write past the file-size limit (ulimit -f) is a failed write the program handles, as a
  // full disk is, rather than a signal that kills it and leaves a cut file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  if (options.window) return start_window(entry, program_name, options);
  const bool keyboard_redirected = !::isatty(STDIN_FILENO);
  const bool screen_redirected = !::isatty(STDOUT_FILENO);
  const char* term = std::getenv("TERM");
  const bool dumb = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
  if (dumb && !keyboard_redirected) {
    // A terminal that cannot place the cursor (an editor's shell buffer, a serial console)
    // cannot show the screen, and keys typed there would go to a screen nobody sees. With
    // the keyboard redirected the program runs as a batch with no screen, as it does with
    // no terminal at all.
    std::fprintf(stderr,
                 "%s: the terminal (TERM=%s) cannot place the cursor; the screen needs one "
                 "that can, such as xterm or the Linux console\n",
                 program_name, term == nullptr ? "" : term);
    return usage_status;
  }
  if (!dumb && (!screen_redirected || !keyboard_redirected)) {
    // The keyboard or the screen is a terminal: the program is run by hand, so it gets the
    // terminal, its screen on the controlling terminal when standard output goes elsewhere
    // (as full-screen programs do: `viewer > log` still shows its screen).
    ControllingTerminal tty;
    host::TerminalConfig config;
    config.output_fd = screen_redirected ? tty.fd() : STDOUT_FILENO;
    config.input_fd = keyboard_redirected ? tty.fd() : STDIN_FILENO;
    if (keyboard_redirected) config.redirected_fd = STDIN_FILENO;
    config.keep_last_screen = options.keep_last_screen;
    config.pixels = options.pixels;
    if (config.output_fd >= 0 && ::isatty(config.output_fd)) {
      host::TerminalHost host(config);
      if (host.ok()) return dos::run(entry, host, program_name);
    }
    if (screen_redirected) {
      // Keys could be typed but the screen could not be shown anywhere.
      std::fprintf(stderr,
                   "%s: standard output is not a terminal and no terminal could be opened for "
                   "the screen; run it in a terminal, or redirect standard input too\n",
                   program_name);
      return usage_status;
    }
  }
  if (keyboard_redirected) {
    host::HeadlessHost host(STDIN_FILENO);
    return dos::run(entry, host, program_name);
  }
  host::HeadlessHost host;
  return dos::run(entry, host, program_name);
}

}  // namespace launch
