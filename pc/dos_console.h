// DOS console services: interrupt 21h functions 02h, 07h, 08h, 09h, 0Bh and 4Ch.
#pragma once

#include "machine.h"
#include "regs.h"

namespace pc {

// 02h writes DL to standard output, 09h the string at DS:DX up to '$' (DX is an offset from
// the machine's data segment 0), 07h/08h read a character without echo, 0Bh reports in AL
// (FFh or 00h) whether a character waits, 4Ch ends the program with status AL.
void int21(Regs& r);

// The same console input as 0Bh and 07h, for code that tests after every byte it handles:
// without the register gate, a test with no key pending is a few instructions.
inline bool dos_char_waiting() {
  return machine().keyboard.dos_char_waiting();
}
// DOS key tests that will find no character without looking, and making n of them as one
// (see Keyboard::quiet_tests).
inline std::uint32_t dos_quiet_tests() {
  return machine().keyboard.quiet_tests();
}
inline void dos_skip_quiet_tests(std::uint32_t n) {
  machine().keyboard.skip_quiet_tests(n);
}
inline std::uint8_t dos_read_char() {
  return machine().keyboard.dos_read_char("DOS 21h/07h");
}

// Writes bytes to standard output as DOS does when it is the console: through the video
// BIOS teletype on the active page.
void dos_write(const char* s);

}  // namespace pc
