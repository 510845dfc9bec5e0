// How often a host looks at its input while the program tests for keys.
#pragma once

#include <chrono>
#include <cstdint>

#include "pc/keyboard.h"

namespace host {

// The keyboard asks the host again only after a stride of key tests; the stride follows how
// often the program tests, so that the host looks at its input about once a millisecond
// however fast or slow the program's loop is.
class LookPacer {
 public:
  // A key test reached the host at `t`: whether it should look at its input now. Either way
  // the keyboard is told how many key tests to let pass before it asks again.
  bool look_now(std::chrono::nanoseconds t, pc::Keyboard& keyboard);
  // The host looked at its input at `t` (at a key test, or while the program waited).
  void looked(std::chrono::nanoseconds t) { last_look_ = t; }

 private:
  std::uint32_t stride_ = 1;
  std::chrono::nanoseconds last_look_{0};
};

}  // namespace host
