// The register set that a software interrupt is raised with.
#pragma once

#include <cstdint>

namespace pc {

struct Regs {
  std::uint8_t al = 0, ah = 0, bl = 0, bh = 0, cl = 0, ch = 0, dl = 0, dh = 0;
  std::uint16_t si = 0, di = 0;
  bool carry = false;
  bool zero = false;

  std::uint16_t ax() const { return pair(ah, al); }
  std::uint16_t bx() const { return pair(bh, bl); }
  std::uint16_t cx() const { return pair(ch, cl); }
  std::uint16_t dx() const { return pair(dh, dl); }
  void set_ax(std::uint16_t v) { split(v, ah, al); }
  void set_bx(std::uint16_t v) { split(v, bh, bl); }
  void set_cx(std::uint16_t v) { split(v, ch, cl); }
  void set_dx(std::uint16_t v) { split(v, dh, dl); }

 private:
  static std::uint16_t pair(std::uint8_t hi, std::uint8_t lo) {
    return static_cast<std::uint16_t>(hi << 8 | lo);
  }
  static void split(std::uint16_t v, std::uint8_t& hi, std::uint8_t& lo) {
    hi = static_cast<std::uint8_t>(v >> 8);
    lo = static_cast<std::uint8_t>(v);
  }
};

// Raises software interrupt `number` (10h video BIOS, 16h keyboard BIOS, 21h DOS) with `r`;
// results come back in `r` as the PC's services return them.
void int86(std::uint8_t number, Regs& r);

// The interrupt vector table. The machine puts the BIOS's handlers in it when it boots, DOS its
// own when a program starts; an interrupt with no handler does nothing.
using InterruptHandler = void (*)(Regs& r);
void set_interrupt_vector(std::uint8_t number, InterruptHandler handler);
void reset_interrupt_vectors();

}  // namespace pc
