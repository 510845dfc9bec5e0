#include "pc/machine.h"

#include "pc/regs.h"

namespace pc {

namespace {

void video_bios(Regs& r) {
  machine().video.int10(r);
}

void keyboard_bios(Regs& r) {
  machine().keyboard.int16(r);
}

}  // namespace

void Machine::boot(Host& host) {
  host_ = &host;
  ++boots_;
  memory.clear();
  reset_interrupt_vectors();
  set_interrupt_vector(0x10, video_bios);
  set_interrupt_vector(0x16, keyboard_bios);
  video.reset();
  keyboard.reset();
  clock.reset();
  clock.attach(&host);
  keyboard.attach(&host, &clock);
  host.started(*this);
}

Host& Machine::host() const {
  if (host_ == nullptr) throw HostError("the machine has not been booted");
  return *host_;
}

}  // namespace pc
