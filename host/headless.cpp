#include "host/headless.h"

#include <cstdint>
#include <cstdio>
#include <thread>

#include "pc/machine.h"

namespace host {

namespace {

std::string seconds(std::chrono::nanoseconds t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(t).count());
  return text;
}

}  // namespace

HeadlessHost::HeadlessHost(Time time) : real_clock_(time == Time::real_clock) {}

std::chrono::nanoseconds HeadlessHost::now() {
  if (real_clock_) now_ = std::chrono::steady_clock::now() - start_;
  return now_;
}

bool HeadlessHost::release_due_keys() {
  now();
  if (machine_ == nullptr) return false;
  bool any = false;
  while (!script_.empty() && script_.front().at <= now_) {
    machine_->keyboard.push(script_.front().key);
    script_.pop_front();
    last_key_ = now_;
    any = true;
  }
  return any;
}

void HeadlessHost::started(pc::Machine& machine) {
  machine_ = &machine;
  // On the virtual clock with no redirected input, only a press or the clock moving can make
  // a key due, and both say so; a key test in between need not ask.
  if (!real_clock_ && !input_) machine_->keyboard.set_poll_stride(UINT32_MAX);
  machine_->keyboard.poll_soon();
}

void HeadlessHost::changed() {
  if (machine_ != nullptr && machine_->runs_on(*this)) machine_->keyboard.poll_soon();
}

void HeadlessHost::poll_input() {
  if (release_due_keys()) return;
  if (input_) {
    input_->poll(machine_->keyboard);
    return;
  }
  // A program polling for a key lets the hook act once a while of virtual time has passed.
  if (on_wait && script_.empty() && now_ - last_hook_ >= hook_interval) {
    last_hook_ = now_;
    on_wait();
    release_due_keys();
  }
}

void HeadlessHost::wait_for_key(std::string_view where) {
  pc::Keyboard& kb = machine_->keyboard;
  for (;;) {
    if (release_due_keys() || kb.queued() > 0) return;
    if (!script_.empty()) {
      wait_until(script_.front().at);  // nothing happens until the next scripted key
      continue;
    }
    if (input_) {
      input_->wait(kb);
      return;
    }
    if (on_wait) {
      last_hook_ = now_;
      on_wait();
      if (kb.queued() > 0 || !script_.empty()) continue;
    }
    throw pc::HostError("the program waited for a key in " + std::string(where) + " at " +
                        seconds(now_) + " of virtual time, and no key was left to press");
  }
}

bool HeadlessHost::input_redirected() const {
  return input_.has_value();
}

bool HeadlessHost::input_ended() const {
  return input_ && input_->ended();
}

void HeadlessHost::wait_until(std::chrono::nanoseconds t) {
  if (real_clock_) {
    std::this_thread::sleep_until(start_ + t);
    now();
  } else if (t > now_) {
    now_ = t;
    changed();
  }
  const bool live_input = input_ && !input_->ended();
  if (script_.empty() && !live_input && now_ - last_key_ > idle_limit)
    throw pc::HostError("the program waited " + seconds(now_ - last_key_) +
                        " of virtual time for a key that no script will press");
}

}  // namespace host
