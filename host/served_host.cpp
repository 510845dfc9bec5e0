/*
 * Both waits alternate serving and sleeping, and leave how each is done to the derived host.
 */
#include "host/served_host.h"

#include <algorithm>

#include "pc/machine.h"

namespace host {

void ServedHost::wait_until(std::chrono::nanoseconds t) {
  for (;;) {
    const auto n = now();
    service(n);
    if (n >= t) return;
    auto until = t;
    // The earlier moment wins, so a picture change due before `t` is served on the way.
    if (const auto change = next_change(n)) until = std::min(until, *change);
    sleep(until);
  }
}

void ServedHost::wait_for_key(std::string_view /*where*/) {
  const pc::Keyboard& keyboard = machine_->keyboard;
  present(now(), true);
  for (;;) {
    if (keyboard.queued() > 0 || input_ended()) return;
    sleep(next_change(now()));
    service(now());
  }
}

}  // namespace host
