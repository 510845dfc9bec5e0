// DOS console services: interrupt 21h functions 02h, 07h, 08h, 09h, 0Bh and 4Ch.
#pragma once

#include "regs.h"

namespace pc {

// 02h writes DL to standard output, 09h the string at DS:DX up to '$' (DX is an offset from
// the machine's data segment 0), 07h/08h read a character without echo, 0Bh reports in AL
// (FFh or 00h) whether a character waits, 4Ch ends the program with status AL.
void int21(Regs& r);

// Writes bytes to standard output as DOS does when it is the console: through the video
// BIOS teletype on the active page.
void dos_write(const char* s);

}  // namespace pc
