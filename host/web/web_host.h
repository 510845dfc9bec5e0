// The web host: the PC's display on the page's canvas, pixel for pixel as the VGA drew it, the
// page's keys as the keyboard, and the browser given its turn at every wait.
#pragma once

#include <chrono>
#include <optional>

#include "host/look_pacer.h"
#include "host/picture.h"
#include "host/served_host.h"

namespace host {

// Waits as the other served hosts do, but its sleep gives the browser its turn (the program's
// stack is kept meanwhile, see Asyncify), and a program that computes without waiting still
// gives it one every so often.
class WebHost : public ServedHost {
 public:
  WebHost();

  // Host
  void started(pc::Machine& machine) override { machine_ = &machine; }
  void poll_input() override;
  std::chrono::nanoseconds now() override;
  void finish(int status) override;

 private:
  // ServedHost
  void service(std::chrono::nanoseconds t) override;
  std::optional<std::chrono::nanoseconds> next_change(std::chrono::nanoseconds t) const override;
  // The browser's turn until `until`, or for as long as a key is looked for (nothing wakes it
  // when one comes); a wait too short for a timer is left to the caller's loop.
  void sleep(std::optional<std::chrono::nanoseconds> until) override;
  // Shows the display if it changed; unless `forced`, no more often than the frame rate.
  void present(std::chrono::nanoseconds t, bool forced) override;

  void read_keys();
  // Gives the browser its turn (events, painting) for at least `ms` milliseconds, the picture
  // shown first.
  void yield(std::chrono::nanoseconds t, int ms);

  double start_ms_;
  LookPacer pacer_;
  std::chrono::nanoseconds last_yield_{0};
  PicturePresenter picture_{{.nine_dot = true, .ice = false}, PixelOrder::rgba};
};

}  // namespace host
