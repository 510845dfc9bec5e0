// What a host does for the emulated PC: shows its display, delivers its keys, keeps its time.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pc {

class Machine;

class Host {
 public:
  virtual ~Host() = default;

  // `machine` has just been powered on attached to this host. The host keeps it for as long as
  // the program runs: it queues the keys it decodes in its keyboard and shows its video. It may
  // also set what the PC finds at start (the terminal host puts page 0's cursor where the
  // terminal's cursor was).
  virtual void started(Machine& /*machine*/) {}

  // The program tests for a key and the queue is empty: move any input that is ready into
  // the keyboard queue without blocking. Hosts also present a due frame here.
  virtual void poll_input() = 0;
  // The program waits for a key and the queue is empty: block until a key is queued, or
  // raise HostError when none can ever come. `where` names the wait.
  virtual void wait_for_key(std::string_view where) = 0;
  // The keyboard is standard input redirected from a file or a pipe, not the console.
  virtual bool input_redirected() const { return false; }
  // No key will ever come again (redirected input has ended); the keyboard then answers
  // every read with Esc and every line with its end.
  virtual bool input_ended() const { return false; }

  // Monotonic time since the host started.
  virtual std::chrono::nanoseconds now() = 0;
  // Lets time pass until `t` (the program busy-waits). Hosts present a due frame meanwhile.
  virtual void wait_until(std::chrono::nanoseconds t) = 0;

  // Whether someone sees the display: what a program shows on its screen alone is lost where
  // no one does.
  virtual bool screen_seen() const { return true; }

  // Called once the program has ended, normally or by exit(status), before the process goes.
  virtual void finish(int /*status*/) {}
};

// A host that cannot go on (no key can come, the run went past its limits) ends the run with
// this error, saying where the program waited.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pc
