// DOS console services: interrupt 21h functions 02h, 07h, 08h, 09h, 0Bh, 44h (device
// information and input status of standard input) and 4Ch.
#pragma once

#include "pc/machine.h"
#include "pc/regs.h"

namespace dos {

// 02h writes DL to standard output, 09h the string at DS:DX up to '$' (DX is an offset from
// the machine's data segment 0), 07h/08h read a character without echo, 0Bh reports in AL
// (FFh or 00h) whether a character waits, 4Ch ends the program with status AL.
// 44h with BX = 0 (standard input): AL = 00h gives in DX the device information (bit 7 set for
// the console, clear for a file that standard input is redirected from), AL = 06h the input
// status in AL (FFh ready, 00h not: for a file, at its end). Other handles and subfunctions
// fail with the carry set and AX = 1 (invalid function).
void int21(pc::Regs& r);

// The same console input as 0Bh and 07h, for code that tests after every byte it handles:
// without the register gate, a test with no key pending is a few instructions.
inline bool char_waiting() {
  return pc::machine().keyboard.char_waiting();
}
inline std::uint8_t read_char() {
  return pc::machine().keyboard.read_char("DOS 21h/07h");
}

// Writes bytes to standard output as DOS does when it is the console: through the video
// BIOS teletype on the active page.
void dos_write(const char* s);

}  // namespace dos
