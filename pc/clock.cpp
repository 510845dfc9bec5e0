#include "pc/clock.h"

#include "pc/host.h"

namespace pc {

using namespace std::chrono_literals;

void Clock::reset() {
  deadline_ = Duration(0);
  rebase_ = true;
}

Duration Clock::now() const {
  return host_ ? host_->now() : Duration(0);
}

void Clock::advance(Duration d) {
  const Duration t = now();
  if (rebase_ || deadline_ < t - clock_slack) {
    deadline_ = t;
    rebase_ = false;
  }
  deadline_ += d;
}

void Clock::wait(unsigned ms) {
  advance(std::chrono::milliseconds(ms));
  host_->wait_until(deadline_);
}

void Clock::spend(Duration d) {
  if (host_ == nullptr) return;
  advance(d);
  // Small costs add up before anything waits, so that per-pixel costs need no per-pixel sleep
  // (and a drawing loop wakes the host a few hundred times a second, not a thousand).
  if (deadline_ - now() >= 4ms) host_->wait_until(deadline_);
}

}  // namespace pc
