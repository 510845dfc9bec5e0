/*
 * Fits the stride of key tests to the time since the last look; look_now() does not record a look,
 * so the host reports it through looked().
 */
#include "host/look_pacer.h"

#include <algorithm>

namespace host {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::nanoseconds look_interval = 1ms;
constexpr std::uint32_t max_stride = 1u << 16;

}  // namespace

bool LookPacer::look_now(std::chrono::nanoseconds t, pc::Keyboard& keyboard) {
  const auto elapsed = t - last_look_;
  if (elapsed < look_interval / 2) {
    stride_ = std::min(stride_ * 2, max_stride);
    keyboard.set_poll_stride(stride_);
    return false;
  }
  // Shrinks in proportion: a stride of 64 that took 4 ms becomes 16.
  if (elapsed > 2 * look_interval)
    stride_ = std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(stride_ * (look_interval / 1.0ns) / (elapsed / 1.0ns)));
  keyboard.set_poll_stride(stride_);
  return true;
}

}  // namespace host
