// Starting a program as a process: picks its host and runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace launch {

struct Options {
  // The program ends on a screen of its own (the viewer's closing screen): print it onto the
  // terminal's normal screen after the program's screen is left, so that it stays in view.
  bool keep_last_screen = false;
  // The display in a window of its own (--window) instead of the terminal.
  bool window = false;
  // Keys in the BIOS keyboard queue when the program starts, before any the host brings: what
  // a user who typed ahead, or a key-stuffer run before the program, would have put there.
  std::vector<std::uint16_t> typed_ahead;
  // The text screen in the VGA's pixels where the terminal shows pixels (--pixels).
  bool pixels = false;
};

// Runs `entry` on the host that fits how the process was started and returns the exit status
// for main(): the window host when asked for, else the terminal host when standard output (or
// standard input) is a terminal, else the headless host. Standard input that is not a terminal
// is the keyboard (redirected input). When no window can be opened, says why and returns 1.
int start(const std::function<void()>& entry, const char* program_name, Options options = {});

}  // namespace launch
