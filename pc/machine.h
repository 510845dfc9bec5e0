// The emulated PC as one object: memory, video, keyboard, clock, heap and open files.
#pragma once

#include <cstdint>
#include <string>

#include "clock.h"
#include "heap.h"
#include "host/host.h"
#include "keyboard.h"
#include "memory.h"
#include "video.h"

namespace pc {

class Machine {
 public:
  Machine() : video(memory) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Powers on afresh, attached to `host`: memory zeroed, 80 × 25 colour text with a blank
  // screen, empty keyboard, heap unused, no open files.
  void boot(Host& host);
  Host& host() const;
  bool runs_on(const Host& host) const { return host_ == &host; }
  // How many times the machine has booted: the run-time libraries start afresh on a new boot.
  std::uint64_t boots() const { return boots_; }

  Memory memory;
  Video video;
  Keyboard keyboard;
  Clock clock;
  Heap heap;

 private:
  Host* host_ = nullptr;
  std::uint64_t boots_ = 0;
};

// The machine the programs run on. As an inline variable it is made before the globals of any
// file that includes this header.
inline Machine the_machine;
inline Machine& machine() {
  return the_machine;
}

// Ends the program with `status`: unwinds to the host's run, which gives the terminal back
// and makes `status` the process's exit status.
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

// What exit() throws. Programs never catch it.
struct ProgramExit {
  int status;
  std::string message = {};
  bool shown = false;  // the message is on the screen too
};

// Waits `ms` milliseconds (deadline-based, see Clock::delay).
void delay(unsigned ms);

// Runs `entry` on a freshly booted machine attached to `host` and returns its exit status:
// 0 when the entry returns, the status given to exit(), or `host_error_status` after a
// HostError, whose message goes to standard error.
inline constexpr int host_error_status = 2;
int run(void (*entry)(), Host& host, const char* program_name);

}  // namespace pc
