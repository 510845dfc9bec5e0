// Starting a program in a window of its own (--window on its command line).
#pragma once

#include "boot.h"

namespace pc {

// Whether the command line asks for the window.
bool window_requested(int argc, char** argv);

// Runs `entry` on the window host and returns the exit status for main(). Standard input from
// a file or a pipe is the keyboard (redirected input), else the window's keys; the last screen
// is printed onto the terminal that standard output is, if it is one. When no window can be
// opened, says why and returns 1.
int boot_window(void (*entry)(), const char* program_name, BootOptions options);

}  // namespace pc
