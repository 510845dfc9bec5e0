// Taking the terminal (raw input, alternate screen) and giving it back on every way out:
// normal end, exit(status), Ctrl-C, SIGTERM, SIGHUP, a crash, and across Ctrl-Z.
#pragma once

#include <string_view>

namespace host {

class TerminalSession {
 public:
  // Saves the settings of the terminal that `in_fd` reads (or `out_fd`, when `in_fd` is no
  // terminal), switches it to raw input (signals kept: Ctrl-C, Ctrl-\, Ctrl-Z) and installs
  // the signal handlers. Only one session exists at a time.
  TerminalSession(int in_fd, int out_fd);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool ok() const { return ok_; }

  // Enters the screen mode: `take` is written now and again on each return from Ctrl-Z,
  // `give_back` whenever the terminal is given back (at most 256 and 1024 bytes).
  void enter(std::string_view take, std::string_view give_back);
  // Changes the give-back bytes (once the terminal's answers tell what it has).
  void set_give_back(std::string_view give_back);
  // Gives the terminal back now: the give-back bytes, then the saved settings. Idempotent.
  void give_back();

  // A signal has asked the program to end (SIGINT, SIGTERM, SIGHUP): its number, else 0.
  static int ending_signal();
  // The window changed size, or the program came back from being stopped, since the last
  // call: the screen must be measured and painted again.
  static bool take_repaint();
  // Readable when a signal has come; poll it with the input so that a wait wakes up.
  static int wake_fd();
  static void drain_wake();

 private:
  bool ok_ = false;
};

}  // namespace host
