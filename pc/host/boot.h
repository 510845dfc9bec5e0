// Starting a program as a process: picks its host and runs it.
#pragma once

namespace pc {

// Runs `entry` on the host that fits how the process was started and returns the exit status
// for main(). Standard input that is not a terminal is the keyboard (redirected input).
int boot(void (*entry)(), const char* program_name);

}  // namespace pc
