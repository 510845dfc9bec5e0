// The headless host: shows nothing, keeps virtual time, takes keys from a script.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/redirected_input.h"
#include "pc/host.h"

namespace host {

class HeadlessHost : public pc::Host {
 public:
  struct ScriptedKey {
    std::chrono::nanoseconds at;  // virtual time from which the key is pressed
    std::uint16_t key;
  };

  enum class Time { virtual_clock, real_clock };

  // On the virtual clock a wait takes no time; on the real clock (benchmarks) it really waits.
  explicit HeadlessHost(Time time = Time::virtual_clock);
  // Keys come from `fd` as redirected input once the script is spent.
  explicit HeadlessHost(int input_fd) : input_(RedirectedInput(input_fd)) {}

  // Keys pressed now (queued at the next key test), in order.
  void press(std::uint16_t key) {
    script_.push_back({std::chrono::nanoseconds(0), key});
    changed();
  }
  // A key pressed once the virtual clock reaches `at`.
  void press_at(std::chrono::nanoseconds at, std::uint16_t key) { script_.push_back({at, key}); }
  std::size_t script_left() const { return script_.size(); }

  // Called when the program waits for a key and the script has no key for it; the hook looks
  // at the machine and presses the next keys. A wait it leaves unanswered is an error.
  // A program that polls (tests for a key between waits) gets the hook called too, once every
  // `hook_interval` of virtual time while the script is empty.
  std::function<void()> on_wait;
  std::chrono::nanoseconds hook_interval = std::chrono::milliseconds(100);

  // A run whose virtual time passes this limit with nothing left to press ends with an error,
  // so that a program polling for a key that never comes cannot spin for ever.
  std::chrono::nanoseconds idle_limit = std::chrono::hours(1);

  // Host
  void started(pc::Machine& machine) override;
  void poll_input() override;
  void wait_for_key(std::string_view where) override;
  bool input_redirected() const override;
  bool input_ended() const override;
  bool screen_seen() const override { return false; }
  std::chrono::nanoseconds now() override;
  void wait_until(std::chrono::nanoseconds t) override;

  // Moves the virtual clock on (tests).
  void advance(std::chrono::nanoseconds d) { wait_until(now_ + d); }

 private:
  bool release_due_keys();
  // A key may have become due: the keyboard asks again at its next test.
  void changed();

  pc::Machine* machine_ = nullptr;  // the machine served, from its boot on
  bool real_clock_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::deque<ScriptedKey> script_;
  std::optional<RedirectedInput> input_;
  std::chrono::nanoseconds now_{0};
  std::chrono::nanoseconds last_key_{0};
  std::chrono::nanoseconds last_hook_{0};
};

}  // namespace host
