/*
 * Carries out DOS console calls on the machine's keyboard and video, with AH choosing the service.
 */
#include "dos_console.h"

#include "machine.h"

namespace pc {

void int21(Regs& r) {
  Machine& m = machine();
  switch (r.ah) {
    case 0x02:
      m.video.teletype(r.dl);
      break;
    case 0x07:
    case 0x08:
      r.al = m.keyboard.dos_read_char("DOS 21h/07h");
      break;
    case 0x09: {
      // The offset is 16 bits wide, so after FFFFh it goes on at 0000h.
      for (std::uint16_t off = r.dx(); m.memory.byte(off) != '$'; ++off)
        m.video.teletype(m.memory.byte(off));
      break;
    }
    case 0x0B:
      r.al = m.keyboard.dos_char_waiting() ? 0xFF : 0x00;
      break;
    case 0x4C:
      exit(r.al);
    default:
      break;
  }
}

void dos_write(const char* s) {
  Video& v = machine().video;
  for (; *s != '\0'; ++s) {
    // A CR goes first, since LF alone keeps the column.
    if (*s == '\n') v.teletype('\r');
    v.teletype(static_cast<std::uint8_t>(*s));
  }
}

}  // namespace pc
