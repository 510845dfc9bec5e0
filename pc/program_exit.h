// What unwinds a running program to the run that started it.
#pragma once

#include <string>

namespace pc {

// Thrown by DOS's exit() with the program's status, and by a host that ends the program as
// Ctrl-Break did (Ctrl-C in a terminal, a closed window: status 130). Programs never catch it.
struct ProgramExit {
  int status;
  std::string message = {};
  bool shown = false;  // the message is on the program's screen too
};

}  // namespace pc
