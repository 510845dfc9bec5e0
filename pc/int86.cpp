#include "dos_console.h"
#include "machine.h"
#include "regs.h"

namespace pc {

void int86(std::uint8_t number, Regs& r) {
  Machine& m = machine();
  switch (number) {
    case 0x10:
      m.video.int10(r);
      break;
    case 0x16:
      m.keyboard.int16(r);
      break;
    case 0x21:
      int21(r);
      break;
    default:
      break;
  }
}

}  // namespace pc
