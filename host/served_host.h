// A host that keeps a display and its input served while the program waits.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "pc/host.h"

namespace host {

// While the program waits, such a host serves its display and input, and in between sleeps
// until the next moment the picture changes by itself (a blink or cursor phase, a frame held
// back for the frame rate) or input comes. The terminal and window hosts are such hosts; each
// says how it serves, sleeps and presents.
class ServedHost : public pc::Host {
 public:
  void wait_until(std::chrono::nanoseconds t) final;
  // Returns when a key is queued or no key can come any more (input_ended()).
  void wait_for_key(std::string_view where) final;

 protected:
  // Reads input and shows what changed.
  virtual void service(std::chrono::nanoseconds t) = 0;
  // When the picture next changes by itself; none: not before something else happens.
  virtual std::optional<std::chrono::nanoseconds> next_change(std::chrono::nanoseconds t) const = 0;
  // Blocks until input comes or until `until` (none: no limit).
  virtual void sleep(std::optional<std::chrono::nanoseconds> until) = 0;
  // Shows the display if it changed; unless `forced`, no more often than the frame rate.
  virtual void present(std::chrono::nanoseconds t, bool forced) = 0;

  pc::Machine* machine_ = nullptr;  // the machine served, from its boot on
};

}  // namespace host
