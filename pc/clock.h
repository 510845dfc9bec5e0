// Time on the emulated PC: millisecond busy waits and the time that slow work takes.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

class Host;

using Duration = std::chrono::nanoseconds;

class Clock {
 public:
  void reset();
  void attach(Host* host) { host_ = host; }

  // Waits `ms` milliseconds after the previous deadline, so that n waits of m ms take n·m ms
  // however long the work between them took. A deadline left far behind (the program waited
  // for a key, or the host stalled) is given up and counted from now.
  // A wait of 0 returns at once, and costs a caller that waits after every step nothing.
  void delay(unsigned ms) {
    if (ms != 0 && host_ != nullptr) wait(ms);
  }
  // The work just done took `d` on a period PC: waits as needed so that it takes as long here.
  void spend(Duration d);
  // Forget the running deadline: the next delay counts from now.
  void rebase() { rebase_ = true; }

  Duration now() const;

 private:
  [[gnu::cold]] void wait(unsigned ms);
  void advance(Duration d);

  Host* host_ = nullptr;
  Duration deadline_{0};
  bool rebase_ = true;
};

// How far behind the deadline may fall before it is counted from now again.
inline constexpr Duration clock_slack = std::chrono::milliseconds(100);

}  // namespace pc
