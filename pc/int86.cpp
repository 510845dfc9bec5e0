#include <array>

#include "pc/regs.h"

namespace pc {

namespace {

// The interrupt vector table: the BIOS fills its entries at power-on, DOS its own when it
// starts. An empty vector returns at once, as an IRET does.
std::array<InterruptHandler, 256> vectors{};

}  // namespace

void reset_interrupt_vectors() {
  vectors.fill(nullptr);
}

void set_interrupt_vector(std::uint8_t number, InterruptHandler handler) {
  vectors[number] = handler;
}

void int86(std::uint8_t number, Regs& r) {
  if (const InterruptHandler handler = vectors[number]) handler(r);
}

}  // namespace pc
