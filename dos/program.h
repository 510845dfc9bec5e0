// DOS running a program: its start on a booted machine, its end with an exit status.
#pragma once

#include <functional>
#include <string>

#include "pc/host.h"
#include "pc/program_exit.h"

namespace dos {

// Boots the machine attached to `host` and starts DOS on it (an empty heap, no open files, its
// services on interrupt 21h), as run() does before the entry: for tests and tools that call a
// program's routines one by one.
void start(pc::Host& host);

// Ends the program with `status`: unwinds to run(), which gives the terminal back and makes
// `status` the process's exit status.
[[noreturn]] void exit(int status);
// The same for a program that cannot go on: `message` says why, on standard error once the
// terminal is given back, so that it stays in view.
[[noreturn]] void exit(int status, const char* message);
// The same for a program that has shown `message` on its screen before it ends: where that
// screen cannot be seen (the headless host) the message goes to standard error as well.
[[noreturn]] void exit_shown(int status, const char* message);

// A message the program shows on its screen and goes on: where that screen cannot be seen it
// goes to standard error as well, so that no error is lost.
void report_shown(const char* message);

// Runs `entry` as a program on a freshly booted machine attached to `host` and returns its exit
// status: 0 when the entry returns, the status given to exit(), or `host_error_status` after a
// HostError, whose message goes to standard error. Every file the program left open is closed.
inline constexpr int host_error_status = 2;
int run(const std::function<void()>& entry, pc::Host& host, const char* program_name);

}  // namespace dos
