// The keyboard: a queue of BIOS key words, the BIOS keyboard services and DOS console input.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "pc/regs.h"

namespace pc {

class Clock;
class Host;

class Keyboard {
 public:
  void reset();
  // Keys come from `host`; a wait for one restarts the running deadline of `clock`, as the
  // time spent waiting is no time the program was late by.
  void attach(Host* host, Clock* clock) {
    host_ = host;
    clock_ = clock;
  }

  // Hosts put the keys they decode here.
  void push(std::uint16_t key_word) {
    queue_.push_back(key_word);
    poll_countdown_ = 1;
  }
  // A key typed at the keyboard (not read from a file): the BIOS's buffer holds 15 of them,
  // and one typed into a full buffer is dropped, as the BIOS beeped and dropped it. Esc is
  // never dropped: it takes the place of the newest key, so that a flood of typing (a paste,
  // a terminal gone wrong) never keeps the user from leaving. False when a key was dropped.
  bool type(std::uint16_t key_word);
  static constexpr std::size_t typeahead = 15;
  std::size_t queued() const { return queue_.size(); }

  // A key is waiting (asks the host for new input first, without blocking). Programs test
  // after every item they draw, so this must cost next to nothing: a key already queued
  // answers at once, and the host is asked only every `poll_stride` tests, or at the next
  // test after it called poll_soon(). While a key is queued (or, for DOS, a scan code is
  // pending) the countdown is held at 1, so that a test with nothing to report is one
  // decrement.
  bool key_waiting() {
    if (--poll_countdown_ != 0) [[likely]]
      return false;
    return look();
  }
  // A host whose input can only change when it says so (the headless host on its virtual
  // clock) sets a long stride and calls poll_soon() when a key may have become due.
  void set_poll_stride(std::uint32_t stride) {
    poll_stride_ = stride == 0 ? 1 : stride;
    poll_countdown_ = queue_.empty() && pending_scan_ < 0 ? poll_stride_ : 1;
  }
  void poll_soon() { poll_countdown_ = 1; }
  // The next key word, left in the queue. Call only when key_waiting().
  std::uint16_t peek() const { return queue_.front(); }
  // Waits for a key and removes it. `where` names the wait in the error a host raises when
  // no key can ever come.
  std::uint16_t read(std::string_view where);

  // The queue is empty and redirected input has ended: no key will come but the Esc that the
  // keyboard then supplies.
  bool input_ended();
  // The keys come from redirected standard input, not from the console.
  bool input_redirected() const;

  // BIOS interrupt 16h: 00h/10h wait and remove, 01h/11h test (ZF set when none), 02h shift
  // state (none held).
  void int16(Regs& r);

  // DOS console input (interrupt 21h 0Bh and 07h/08h): an extended key comes as 0 and then, on
  // the next read, its scan code, which also counts as a waiting character.
  bool char_waiting() {
    if (--poll_countdown_ != 0) [[likely]]
      return false;
    return look_dos();
  }
  std::uint8_t read_char(std::string_view where);

 private:
  // With the queue empty, asks the host; at the end of redirected input, supplies Esc.
  bool fill(bool wait, std::string_view where);
  // A key test that has counted down: looks at the queue and, with nothing queued, the host;
  // for DOS first at the pending scan code. Either sets the next countdown.
  bool look();
  [[gnu::cold]] bool look_dos();

  Host* host_ = nullptr;
  Clock* clock_ = nullptr;
  std::deque<std::uint16_t> queue_;
  int pending_scan_ = -1;
  std::uint32_t poll_stride_ = 1;
  std::uint32_t poll_countdown_ = 1;
  std::uint32_t reads_after_end_ = 0;
};

}  // namespace pc
