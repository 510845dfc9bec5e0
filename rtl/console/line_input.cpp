/*
 * Collects keys into a buffer until Enter or the end of input, telling a LineEcho of each change.
 */
#include "rtl/console/line_input.h"

#include "pc/machine.h"

namespace rtl {

std::size_t read_line(char* buffer, std::size_t capacity, LineEcho& echo) {
  pc::Keyboard& kb = pc::machine().keyboard;
  std::size_t n = 0;
  for (;;) {
    if (kb.input_ended()) break;
    const std::uint16_t k = kb.read("a line read");
    const auto ch = static_cast<std::uint8_t>(k);
    if (ch == '\r') break;
    if (ch == 0x08) {
      if (n > 0) {
        --n;
        echo.erase();
      }
    } else if (ch != 0 && n + 1 < capacity) {
      // With capacity 4, n stops at 3, leaving the last byte for the NUL.
      buffer[n++] = static_cast<char>(ch);
      echo.put(ch);
    }
  }
  if (capacity > 0) buffer[n] = '\0';
  echo.end_line();
  return n;
}

}  // namespace rtl
