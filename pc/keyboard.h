// The keyboard: a queue of BIOS key words, the BIOS keyboard services and DOS console input.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "regs.h"

namespace pc {

class Host;

class Keyboard {
 public:
  void reset();
  void attach(Host* host) { host_ = host; }

  // Hosts put the keys they decode here.
  void push(std::uint16_t key_word) { queue_.push_back(key_word); }
  std::size_t queued() const { return queue_.size(); }

  // A key is waiting (asks the host for new input first, without blocking). Programs test
  // after every item they draw, so this must cost next to nothing: a key already queued
  // answers at once, and the host is asked only every `poll_stride` tests, or at the next
  // test after it called poll_soon().
  bool key_waiting() {
    if (!queue_.empty()) return true;
    if (--poll_countdown_ != 0) return false;
    poll_countdown_ = poll_stride_;
    return fill(false, "a key test");
  }
  // A host whose input can only change when it says so (the headless host on its virtual
  // clock) sets a long stride and calls poll_soon() when a key may have become due.
  void set_poll_stride(std::uint32_t stride) { poll_stride_ = poll_countdown_ = stride; }
  void poll_soon() { poll_countdown_ = 1; }
  // The next key word, left in the queue. Call only when key_waiting().
  std::uint16_t peek() const { return queue_.front(); }
  // Waits for a key and removes it. `where` names the wait in the error a host raises when
  // no key can ever come.
  std::uint16_t read(std::string_view where);

  // The queue is empty and redirected input has ended: no key will come but the Esc that the
  // keyboard then supplies.
  bool input_ended();

  // BIOS interrupt 16h: 00h/10h wait and remove, 01h/11h test (ZF set when none), 02h shift
  // state (none held).
  void int16(Regs& r);

  // DOS console input (interrupt 21h 0Bh and 07h/08h): an extended key comes as 0 and then, on
  // the next read, its scan code, which also counts as a waiting character.
  bool dos_char_waiting() { return pending_scan_ >= 0 || key_waiting(); }
  std::uint8_t dos_read_char(std::string_view where);

 private:
  // With the queue empty, asks the host; at the end of redirected input, supplies Esc.
  bool fill(bool wait, std::string_view where);

  Host* host_ = nullptr;
  std::deque<std::uint16_t> queue_;
  int pending_scan_ = -1;
  std::uint32_t poll_stride_ = 1;
  std::uint32_t poll_countdown_ = 1;
  std::uint32_t reads_after_end_ = 0;
};

}  // namespace pc
