// Reading one line from the keyboard, as DOS reads a line from standard input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl {

// How a line being read shows on the screen; each console shows it its own way.
class LineEcho {
 public:
  virtual ~LineEcho() = default;
  virtual void put(std::uint8_t ch) = 0;  // a character was added
  virtual void erase() = 0;               // the last character was taken back
  virtual void end_line() = 0;            // the line is done
};

// Reads keys into `buffer` until Enter, keeping at most `capacity` − 1 characters and a NUL.
// Enter (CR) ends the line and Backspace (08h) takes back the last character; every other
// character is stored as typed, Esc, Tab, 7Fh and the other control characters included;
// characters past the capacity are refused; extended keys are ignored. At the end of redirected
// input the line ends as if Enter had been pressed, with what it holds so far. Returns the
// number of characters stored.
std::size_t read_line(char* buffer, std::size_t capacity, LineEcho& echo);

}  // namespace rtl
