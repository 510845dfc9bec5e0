// The emulated PC as one object: memory, video, keyboard and clock, and who it runs on.
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/video.h"

namespace pc {

class Machine {
 public:
  Machine() : video(memory) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Powers on afresh, attached to `host`: memory zeroed, 80 × 25 colour text with a blank
  // screen, empty keyboard, the BIOS's interrupt vectors in place. The host is then given the
  // machine (Host::started), and from then on the keyboard and the clock ask it for keys and
  // time.
  void boot(Host& host);
  Host& host() const;
  bool runs_on(const Host& host) const { return host_ == &host; }
  // How many times the machine has booted: the run-time libraries start afresh on a new boot.
  std::uint64_t boots() const { return boots_; }

  Memory memory;
  Video video;
  Keyboard keyboard;
  Clock clock;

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

// Waits `ms` milliseconds (deadline-based, see Clock::delay).
inline void delay(unsigned ms) {
  machine().clock.delay(ms);
}

}  // namespace pc
