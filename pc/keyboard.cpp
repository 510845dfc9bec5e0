/*
 * Passes key words from the host to the program through one queue, read whole by the BIOS service
 * or a byte at a time by DOS input. Reads and tests go through fill(), which polls the host,
 * blocks only when asked to, and supplies Esc once input has ended. Whatever makes a key or a
 * pending scan code available must set the countdown to 1, since the inline tests look no further
 * until it reaches zero.
 */
#include "pc/keyboard.h"

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keys.h"

namespace pc {

namespace {

// A program that goes on reading this many keys after its input ended is not going to stop.
constexpr std::uint32_t reads_after_end_limit = 10000;

}  // namespace

void Keyboard::reset() {
  queue_.clear();
  pending_scan_ = -1;
  reads_after_end_ = 0;
  poll_stride_ = poll_countdown_ = 1;
}

bool Keyboard::type(std::uint16_t key_word) {
  if (queue_.size() < typeahead) {
    push(key_word);
    return true;
  }
  // The answer is false here too: Esc gets in, but the newest key is lost.
  if (key_word == key::esc) queue_.back() = key_word;
  poll_countdown_ = 1;
  return false;
}

bool Keyboard::fill(bool wait, std::string_view where) {
  if (!queue_.empty()) return true;
  if (host_ == nullptr) {
    if (wait) throw HostError("waited for a key in " + std::string(where) + " with no host");
    return false;
  }
  host_->poll_input();
  bool waited = false;
  while (queue_.empty()) {
    if (host_->input_ended()) {
      // Counts each Esc supplied since reset(), for tests as well as reads; the 10001st throws.
      if (++reads_after_end_ > reads_after_end_limit)
        throw HostError("the program kept reading keys in " + std::string(where) +
                        " after its input ended");
      push(key::esc);
      break;
    }
    if (!wait) return false;
    host_->wait_for_key(where);
    waited = true;
  }
  if (waited && clock_ != nullptr) clock_->rebase();
  return true;
}

bool Keyboard::look() {
  const bool waiting = fill(false, "a key test");
  // A pending scan code is not reported here, but it holds the countdown at 1 for the next DOS
  // test.
  poll_countdown_ = waiting || pending_scan_ >= 0 ? 1 : poll_stride_;
  return waiting;
}

bool Keyboard::look_dos() {
  if (pending_scan_ < 0) return look();
  poll_countdown_ = 1;
  return true;
}

bool Keyboard::input_ended() {
  if (!queue_.empty() || host_ == nullptr) return false;
  host_->poll_input();
  return queue_.empty() && host_->input_ended();
}

bool Keyboard::input_redirected() const {
  return host_ != nullptr && host_->input_redirected();
}

std::uint16_t Keyboard::read(std::string_view where) {
  fill(true, where);
  const std::uint16_t k = queue_.front();
  queue_.pop_front();
  return k;
}

void Keyboard::int16(Regs& r) {
  switch (r.ah) {
    case 0x00:
    case 0x10:
      r.set_ax(read("BIOS 16h/00h"));
      break;
    case 0x01:
    case 0x11:
      r.zero = !key_waiting();
      if (!r.zero) r.set_ax(peek());
      break;
    case 0x02:
      r.al = 0;
      break;
    default:
      break;
  }
}

std::uint8_t Keyboard::read_char(std::string_view where) {
  if (pending_scan_ >= 0) {
    const auto scan = static_cast<std::uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan;
  }
  const std::uint16_t k = read(where);
  const auto ch = static_cast<std::uint8_t>(k);
  // F1 (3B00h) returns 0 now and 3Bh on the next call. As 0 is a possible scan code, -1 marks none
  // pending.
  if (ch == 0) {
    pending_scan_ = k >> 8;
    poll_countdown_ = 1;
  }
  return ch;
}

}  // namespace pc
