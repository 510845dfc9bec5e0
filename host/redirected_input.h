// Standard input that is not a terminal, read as the keyboard, as DOS reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/keyboard.h"

namespace host {

// Each byte is a key: its US key word (pc::key::from_ascii). A line end, LF, CR or CR LF, is
// one Enter, so its lines are lines. At the end of the input (or a read error) ended() is set.
class RedirectedInput {
 public:
  explicit RedirectedInput(int fd) : fd_(fd) {}

  // Moves the bytes that can be read without blocking into `keyboard`. Returns true if any
  // key was queued.
  bool poll(pc::Keyboard& keyboard);
  // Blocks until at least one key is queued or the input has ended.
  void wait(pc::Keyboard& keyboard);
  bool ended() const { return ended_; }

  // Turns bytes into keys; exposed for tests.
  void feed(const std::uint8_t* bytes, std::size_t n, pc::Keyboard& keyboard);

 private:
  bool read_some(pc::Keyboard& keyboard, int timeout_ms);

  int fd_;
  bool ended_ = false;
  bool after_cr_ = false;
};

}  // namespace host
