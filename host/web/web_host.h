// The web host: the PC's display on the page's canvas, pixel for pixel as the VGA drew it, the
// page's keys as the keyboard, and the browser given its turn at every wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/display_snapshot.h"
#include "host/look_pacer.h"
#include "pc/host.h"
#include "pc/vga_raster.h"

namespace host {

class WebHost : public pc::Host {
 public:
  WebHost();

  // Host
  void started(Machine& machine) override;
  void poll_input() override;
  void wait_for_key(std::string_view where) override;
  std::chrono::nanoseconds now() override;
  void wait_until(std::chrono::nanoseconds t) override;
  void finish(int status) override;

 private:
  void service(std::chrono::nanoseconds t);
  void read_keys();
  // Gives the browser its turn (events, painting) for at least `ms` milliseconds; the
  // program's stack is kept meanwhile.
  void yield(int ms);
  // Shows the display if it changed; at most 70 frames a second unless `forced`.
  void present(std::chrono::nanoseconds t, bool forced);
  // The blink and cursor phase the picture depends on now, counted from 1 (0 when it depends
  // on neither).
  std::uint64_t phase(std::chrono::nanoseconds t) const;
  // When the picture next changes by itself (a blink or cursor phase, a held-back frame).
  std::chrono::nanoseconds next_change(std::chrono::nanoseconds t) const;

  Machine* machine_ = nullptr;  // the machine served, from its boot on
  double start_ms_;
  vga::RasterOptions raster_{.nine_dot = true, .ice = false};

  LookPacer pacer_;
  std::chrono::nanoseconds last_yield_{0};

  DisplaySnapshot shown_;   // what the picture shown was made from
  bool held_back_ = false;  // a frame waits for the frame rate
  std::chrono::nanoseconds last_present_{-std::chrono::hours(1)};
  vga::Frame frame_;
  std::vector<std::uint32_t> rgba_;  // the frame at its 4:3 size, as the canvas takes it
};

}  // namespace host
