/*
 * Serves DOS console calls from the emulated PC: int21 picks the service by AH and moves
 * characters between the registers, the keyboard and the video teletype. A function without a case
 * leaves the registers as they were.
 */
#include "dos/console.h"

#include "dos/program.h"
#include "pc/machine.h"

namespace dos {

namespace {

constexpr std::uint16_t device_info_console = 0x80 | 0x01;  // a device: the console's input
constexpr std::uint16_t device_info_file = 0x0000;          // a file on drive A:, not written

void ioctl(pc::Keyboard& keyboard, pc::Regs& r) {
  if (r.bx() != 0 || (r.al != 0x00 && r.al != 0x06)) {
    r.carry = true;
    r.set_ax(0x0001);
    return;
  }
  r.carry = false;
  // A redirected file counts as ready until its end, whereas the keyboard is ready only while a
  // character waits.
  const bool file = keyboard.input_redirected();
  if (r.al == 0x00)
    r.set_dx(file ? device_info_file : device_info_console);
  else if (file)
    r.al = keyboard.input_ended() ? 0x00 : 0xFF;
  else
    r.al = keyboard.char_waiting() ? 0xFF : 0x00;
}

}  // namespace

void int21(pc::Regs& r) {
  pc::Machine& m = pc::machine();
  switch (r.ah) {
    case 0x02:
      m.video.teletype(r.dl);
      break;
    case 0x07:
    case 0x08:
      r.al = m.keyboard.read_char("DOS 21h/07h");
      break;
    case 0x09: {
      for (std::uint16_t off = r.dx(); m.memory.byte(off) != '$'; ++off)
        m.video.teletype(m.memory.byte(off));
      break;
    }
    case 0x0B:
      r.al = m.keyboard.char_waiting() ? 0xFF : 0x00;
      break;
    case 0x44:
      ioctl(m.keyboard, r);
      break;
    case 0x4C:
      exit(r.al);
    default:
      break;
  }
}

// Each '\n' goes out as CR, LF, because the teletype's line feed moves down without returning to
// column 0.
void dos_write(const char* s) {
  pc::Video& v = pc::machine().video;
  for (; *s != '\0'; ++s) {
    if (*s == '\n') v.teletype('\r');
    v.teletype(static_cast<std::uint8_t>(*s));
  }
}

}  // namespace dos
