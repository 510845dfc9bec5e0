#include "boot/boot.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "dos/program.h"
#include "host/headless.h"
#include "host/terminal/terminal.h"
#include "pc/machine.h"

namespace pc {

namespace {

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

}  // namespace

int boot(const std::function<void()>& entry, const char* program_name, BootOptions options) {
  // A write past the file-size limit (ulimit -f) is a failed write the program handles, as a
  // full disk is, rather than a signal that kills it and leaves a cut file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const bool keyboard_redirected = !::isatty(STDIN_FILENO);
  if (::isatty(STDOUT_FILENO)) {
    ControllingTerminal tty;
    TerminalConfig config;
    config.output_fd = STDOUT_FILENO;
    config.input_fd = keyboard_redirected ? tty.fd() : STDIN_FILENO;
    if (keyboard_redirected) config.redirected_fd = STDIN_FILENO;
    config.keep_last_screen = options.keep_last_screen;
    TerminalHost host(config);
    if (host.ok()) return run(entry, host, program_name);
  }
  if (keyboard_redirected) {
    HeadlessHost host(STDIN_FILENO);
    return run(entry, host, program_name);
  }
  HeadlessHost host;
  return run(entry, host, program_name);
}

}  // namespace pc
